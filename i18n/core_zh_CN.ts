<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Ui</name>
    <message>
        <source>%1 exists. Replace it?</source>
        <translation>%1 文件已存在，替换吗？</translation>
    </message>
</context>
</TS>
