<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>FileDialog</name>
    <message>
        <source>Folder</source>
        <translation>文件夹</translation>
    </message>
    <message>
        <source>WAV audio</source>
        <translation>WAV 音频文件</translation>
    </message>
    <message>
        <source>Wave Files(*.wav)|*.wav|List Files(*.ini)|*.ini|All Files(*.*)|*.*</source>
        <translation>Wave Files(*.wav)|*.wav|List Files(*.ini)|*.ini|All Files(*.*)|*.*</translation>
    </message>
    <message>
        <source>List Files(*.ini)|*.ini|All Files(*.*)|*.*</source>
        <translation>List Files(*.ini)|*.ini|All Files(*.*)|*.*</translation>
    </message>
</context>
<context>
    <name>ImportSettings</name>
    <message>
        <source>Import settings</source>
        <translation>导入设置</translation>
    </message>
    <message>
        <source>Loudness target</source>
        <translation>响度目标</translation>
    </message>
    <message>
        <source>Trim the silence at both ends</source>
        <translation>裁剪两端的静音</translation>
    </message>
    <message>
        <source>Encoder</source>
        <translation>编码器</translation>
    </message>
    <message>
        <source>Search (closer to the recording)</source>
        <translation>搜索编码器（更接近原声）</translation>
    </message>
    <message>
        <source>Standard</source>
        <translation>标准编码器</translation>
    </message>
    <message>
        <source>Remove mains hum</source>
        <translation>去除交流声</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>关</translation>
    </message>
    <message>
        <source>%1 Hz</source>
        <translation>%1Hz</translation>
    </message>
    <message>
        <source>Reduce steady background noise</source>
        <translation>降低持续的背景噪声</translation>
    </message>
    <message>
        <source>Kept until the program ends, saved nowhere.</source>
        <translation>设置保留到程序退出，不保存。</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>Preview</name>
    <message>
        <source>Length: %1    Pages: %2    Peak: %3    Red: clipped</source>
        <translation>时长：%1    存储页：%2    峰值：%3    红色：削波</translation>
    </message>
    <message>
        <source>Length: %1    Pages: %2    Peak: %3</source>
        <translation>时长：%1    存储页：%2    峰值：%3</translation>
    </message>
    <message>
        <source>File number</source>
        <translation>文件序号</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>播放</translation>
    </message>
    <message>
        <source>Sentence of file numbers</source>
        <translation>句子的文件序号</translation>
    </message>
    <message>
        <source>Up to %1, separated by spaces</source>
        <translation>最多%1个，以空格分隔</translation>
    </message>
    <message>
        <source>Play sentence</source>
        <translation>播放句子</translation>
    </message>
    <message>
        <source>%1 - file number %2</source>
        <translation>%1 - 文件序号%2</translation>
    </message>
    <message>
        <source>Name: %1</source>
        <translation>名称：%1</translation>
    </message>
    <message>
        <source>File number %1: empty</source>
        <translation>文件序号%1：空</translation>
    </message>
    <message>
        <source>A sentence takes 1 to %1 file numbers</source>
        <translation>句子需要1至%1个文件序号</translation>
    </message>
    <message>
        <source>File numbers are 1 to %1: %2</source>
        <translation>文件序号应为1至%1：%2</translation>
    </message>
    <message>
        <source>File number %1 has no image</source>
        <translation>文件序号%1没有音频文件</translation>
    </message>
    <message>
        <source>Sentence: file numbers %1</source>
        <translation>句子：文件序号%1</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Follow the list&apos;s selection</source>
        <translation>跟随列表选择</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>录音</translation>
    </message>
    <message>
        <source>Use the take</source>
        <translation>采用录音</translation>
    </message>
    <message>
        <source>Take for file number %1, not yet in the list</source>
        <translation>文件序号%1的录音，尚未放入列表</translation>
    </message>
    <message>
        <source>Stop recording</source>
        <translation>停止录音</translation>
    </message>
</context>
<context>
    <name>Window</name>
    <message>
        <source>File no.</source>
        <translation>文件序号</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>文件名</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>存储页</translation>
    </message>
    <message>
        <source>ORVEL Manager</source>
        <translation>ORVEL管理软件</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>通信串口</translation>
    </message>
    <message>
        <source>Rate</source>
        <translation>通信速率</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>进度</translation>
    </message>
    <message>
        <source>Files on this computer</source>
        <translation>计算机文件管理</translation>
    </message>
    <message>
        <source>Module on the serial port</source>
        <translation>串口通信管理设备</translation>
    </message>
    <message>
        <source>Total: %1 blocks</source>
        <translation>总计：%1个存储块</translation>
    </message>
    <message>
        <source>Free: %1 blocks</source>
        <translation>剩余：%1个存储块</translation>
    </message>
    <message>
        <source>Images: %1</source>
        <translation>音频文件：%1个</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>数字音量</translation>
    </message>
    <message>
        <source>Repeats</source>
        <translation>重播次数</translation>
    </message>
    <message>
        <source>Interval</source>
        <translation>重播间隔</translation>
    </message>
    <message>
        <source>File %1</source>
        <translation>文件%1序号</translation>
    </message>
    <message>
        <source>0 max</source>
        <translation>0最大</translation>
    </message>
    <message>
        <source>3 min</source>
        <translation>3最小</translation>
    </message>
    <message>
        <source>0 s</source>
        <translation>0秒</translation>
    </message>
    <message>
        <source>%1.%2 s</source>
        <translation>%1.%2秒</translation>
    </message>
    <message>
        <source>none</source>
        <translation>不播放</translation>
    </message>
    <message>
        <source>Blocks used: %1/%2</source>
        <translation>占用存储块：%1/%2</translation>
    </message>
    <message>
        <source>Blocks used: %1/%2 (%3 over)</source>
        <translation>占用存储块：%1/%2（超出%3个）</translation>
    </message>
    <message>
        <source>Set rate</source>
        <translation>设置速率</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Images (right-click for menu):</source>
        <translation>计算机音频文件（鼠标右键菜单）：</translation>
    </message>
    <message>
        <source>Files (double-click plays):</source>
        <translation>设备文件（双击串口播放）：</translation>
    </message>
    <message>
        <source>%1x</source>
        <translation>%1次</translation>
    </message>
    <message>
        <source>loop</source>
        <translation>无限次</translation>
    </message>
    <message>
        <source>0 off</source>
        <translation>0停止</translation>
    </message>
    <message>
        <source>Import settings…</source>
        <translation>导入设置…</translation>
    </message>
</context>
</TS>
