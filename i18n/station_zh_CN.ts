<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>ListSnapshot</name>
    <message>
        <source>Cannot keep the image %1 in memory: %2</source>
        <translation>无法在内存中保存音频文件%1：%2</translation>
    </message>
</context>
<context>
    <name>ModuleAftermath</name>
    <message>
        <source>The module's file number %1 (if any) was deleted</source>
        <translation>模块中文件序号%1的原有文件（如有）已删除</translation>
    </message>
    <message>
        <source>The module's file number %1 was deleted</source>
        <translation>模块中原有的文件序号%1已删除</translation>
    </message>
    <message>
        <source>The image for file number %1 has %2 pages (an empty module holds %3)</source>
        <translation>文件序号%1的音频文件有%2页（空模块可容纳%3页）</translation>
    </message>
    <message>
        <source>File number %1 was written in part and deleted from the module</source>
        <translation>文件序号%1写入不完整，已从模块删除</translation>
    </message>
    <message>
        <source>File number %1 in the module is written in part (the module did not answer: not deleted)</source>
        <translation>模块中的文件序号%1写入不完整（模块未应答，未能删除）</translation>
    </message>
    <message>
        <source>Could not check for files not in the list (the module did not answer)</source>
        <translation>未能检查模块中列表之外的文件（模块未应答）</translation>
    </message>
</context>
<context>
    <name>Station</name>
    <message>
        <source>The set still holds placeholders spoken from text, not recordings: file numbers %1 (--allow-placeholders programs it as it is)</source>
        <translation>语音集仍含有文字合成的占位镜像，而非录音：文件号 %1（加 --allow-placeholders 则照样烧录）</translation>
    </message>
</context>
<context>
    <name>StationBoard</name>
    <message>
        <source>PASS %1  FAIL %2  not recorded %3</source>
        <translation>通过 %1  失败 %2  未记录 %3</translation>
    </message>
    <message>
        <source>PASS %1  FAIL %2</source>
        <translation>通过 %1  失败 %2</translation>
    </message>
    <message>
        <source>waiting for a module</source>
        <translation>等待模块</translation>
    </message>
    <message>
        <source>watching %1</source>
        <translation>监视 %1</translation>
    </message>
    <message>
        <source>, </source>
        <translation>，</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1（%2）</translation>
    </message>
    <message>
        <source>writing %1%</source>
        <translation>写入 %1%</translation>
    </message>
    <message>
        <source>holds this set already, not written again: take the module out</source>
        <translation>已有这套文件，未重写，请取下模块</translation>
    </message>
    <message>
        <source>PASS %1 s: take the module out</source>
        <translation>通过 %1秒，请取下模块</translation>
    </message>
    <message>
        <source>the module also holds files not in the list: %1</source>
        <translation>模块中另有列表之外的文件：%1</translation>
    </message>
    <message>
        <source>files not in the list not checked</source>
        <translation>未能检查列表之外的文件</translation>
    </message>
    <message>
        <source>NOT RECORDED: written and verified, but the log holds no record of it</source>
        <translation>未记录：已写入并校验，但日志中没有它的记录</translation>
    </message>
    <message>
        <source>FAIL %1</source>
        <translation>失败 %1</translation>
    </message>
    <message>
        <source>unusable: %1</source>
        <translation>无法使用：%1</translation>
    </message>
    <message>
        <source>Stopping: the modules in progress finish (Ctrl-C again interrupts them, each recorded)</source>
        <translation>正在停止：进行中的模块写完为止（再按Ctrl-C中断它们，各有记录）</translation>
    </message>
    <message>
        <source>… ports not shown (the terminal has too few rows): %1</source>
        <translation>……另有%1个串口未显示（终端行数不够）</translation>
    </message>
</context>
<context>
    <name>StationLog</name>
    <message>
        <source>Could not write the log: %1</source>
        <translation>写入日志文件失败：%1</translation>
    </message>
    <message>
        <source>The last line of the log %1 is cut short (a power cut or a crash while writing): kept, and marked after it</source>
        <translation>日志文件%1的最后一行不完整（写入时断电或程序中止），已保留并在其后标记</translation>
    </message>
    <message>
        <source>Cannot open the log %1: %2</source>
        <translation>无法打开日志文件%1：%2</translation>
    </message>
    <message>
        <source>The log %1 was locked by another program: records not written at the stop: %2</source>
        <translation>日志文件%1被其他程序锁定，停止时有%2个模块的记录未能写入</translation>
    </message>
    <message>
        <source>The log %1 was deleted or replaced: opened again</source>
        <translation>日志文件%1已被删除或替换，已重新打开</translation>
    </message>
    <message>
        <source>Could not write the log: %1: written in part (%3 of %2 bytes)</source>
        <translation>写入日志文件失败：%1：写入不完整（%2字节中写入了%3字节）</translation>
    </message>
    <message>
        <source>Could not write the log: %1: %2</source>
        <translation>写入日志文件失败：%1：%2</translation>
    </message>
    <message>
        <source>%1 (its last line is cut short)</source>
        <translation>%1（最后一行不完整）</translation>
    </message>
    <message>
        <source>Waiting for the log: another program has locked it</source>
        <translation>等待日志文件：被其他程序锁定</translation>
    </message>
    <message>
        <source>put it back in to record it</source>
        <translation>请重新放入以补记录</translation>
    </message>
</context>
<context>
    <name>StationPorts</name>
    <message>
        <source>%1: %2 names are not serial ports (%3, %4, …)</source>
        <translation>%1：%2个名称不是串口设备（%3，%4，…）</translation>
    </message>
    <message>
        <source>the system gives no reason</source>
        <translation>系统未说明原因</translation>
    </message>
    <message>
        <source>More than %1 ports to watch (%2): narrow --port</source>
        <translation>监视的串口超过%1个（%2个），请缩小--port的范围</translation>
    </message>
    <message>
        <source>%1: symbolic link loop</source>
        <translation>%1：符号链接循环</translation>
    </message>
    <message>
        <source>%1: not a serial device</source>
        <translation>%1：不是串口设备</translation>
    </message>
</context>
<context>
    <name>StationRecord</name>
    <message>
        <source>Hint: the module did not answer at %1 baud; --baud auto finds its rate</source>
        <translation>提示：模块在%1波特率下没有应答，可用 --baud auto 查找其速率</translation>
    </message>
    <message>
        <source>The module holds this set already (same names and data lengths): not written again</source>
        <translation>模块中已有这套文件（文件名和数据长度一致），未重写</translation>
    </message>
    <message>
        <source>Hint: the module starts slowly and answered late after power-up (the rate is right)</source>
        <translation>提示：模块启动慢，上电后较晚才应答（波特率无误）</translation>
    </message>
    <message>
        <source>Hint: the module never answered at %1 baud; if it uses another rate, --baud auto finds it</source>
        <translation>提示：模块在%1波特率下一直没有应答；如果它用的是别的波特率，可用 --baud auto 查找</translation>
    </message>
</context>
<context>
    <name>StationUsage</name>
    <message>
        <source>station needs --list and at least one --port</source>
        <translation>station 需要 --list 和至少一个 --port</translation>
    </message>
</context>
<context>
    <name>SystemError</name>
    <message>
        <source>no such file or folder</source>
        <translation>文件或文件夹不存在</translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation>没有权限</translation>
    </message>
    <message>
        <source>no space left on the disk</source>
        <translation>磁盘空间不足</translation>
    </message>
    <message>
        <source>disk quota exceeded</source>
        <translation>磁盘配额已满</translation>
    </message>
    <message>
        <source>this is a folder</source>
        <translation>这是一个文件夹</translation>
    </message>
    <message>
        <source>device busy</source>
        <translation>设备忙</translation>
    </message>
    <message>
        <source>read-only file system</source>
        <translation>文件系统只读</translation>
    </message>
    <message>
        <source>input/output error</source>
        <translation>输入输出错误</translation>
    </message>
</context>
</TS>
