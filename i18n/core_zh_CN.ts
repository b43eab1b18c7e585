<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AudioImage</name>
    <message>
        <source>Cannot read the file: %1</source>
        <translation>获取文件信息失败：%1</translation>
    </message>
    <message>
        <source>Bad image data: %1</source>
        <translation>发现文件数据异常：%1</translation>
    </message>
</context>
<context>
    <name>Baud</name>
    <message>
        <source>%1 failed: no module answers on serial port %2; check that it is connected</source>
        <translation>%1失败：请检查模块是否正确连接到计算机串口%2</translation>
    </message>
    <message>
        <source>%1: done, rate found</source>
        <translation>%1成功：已自动匹配通信速率</translation>
    </message>
</context>
<context>
    <name>Caption</name>
    <message>
        <source>Connect</source>
        <translation>通信连接设备</translation>
    </message>
    <message>
        <source>Set rate</source>
        <translation>通信速率设置</translation>
    </message>
    <message>
        <source>Import WAV</source>
        <translation>导入WAV文件</translation>
    </message>
    <message>
        <source>Add or change file</source>
        <translation>新增或修改文件</translation>
    </message>
    <message>
        <source>Remove file</source>
        <translation>删除一个文件</translation>
    </message>
    <message>
        <source>Remove all files</source>
        <translation>删除全部文件</translation>
    </message>
    <message>
        <source>Load list file</source>
        <translation>读取文件列表</translation>
    </message>
    <message>
        <source>Save list file</source>
        <translation>保存文件列表</translation>
    </message>
    <message>
        <source>Download file</source>
        <translation>下载一个文件</translation>
    </message>
    <message>
        <source>Download all files</source>
        <translation>下载全部文件</translation>
    </message>
    <message>
        <source>Rapid download file</source>
        <translation>快速下载一个文件</translation>
    </message>
    <message>
        <source>Rapid download all files</source>
        <translation>快速下载全部文件</translation>
    </message>
    <message>
        <source>Import any recording</source>
        <translation>导入任意录音文件</translation>
    </message>
    <message>
        <source>Read directory</source>
        <translation>串口读文件目录</translation>
    </message>
    <message>
        <source>Delete file</source>
        <translation>串口删除文件</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>串口格式化设备</translation>
    </message>
    <message>
        <source>Play files</source>
        <translation>串口播放多文件</translation>
    </message>
    <message>
        <source>Storage info</source>
        <translation>串口读存储信息</translation>
    </message>
    <message>
        <source>Index table</source>
        <translation>串口读索引表</translation>
    </message>
    <message>
        <source>Play file</source>
        <translation>串口播放单文件</translation>
    </message>
    <message>
        <source>Verify module files</source>
        <translation>校验模块文件</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>试听与波形</translation>
    </message>
</context>
<context>
    <name>DeviceStatus</name>
    <message>
        <source>Done!</source>
        <translation>成功！</translation>
    </message>
    <message>
        <source>Failed: file error!</source>
        <translation>失败：文件异常！</translation>
    </message>
    <message>
        <source>Failed: module storage full!</source>
        <translation>失败：存储器空间不足！</translation>
    </message>
    <message>
        <source>Failed: storage access error!</source>
        <translation>失败：存储器访问异常！</translation>
    </message>
    <message>
        <source>Communication failed!</source>
        <translation>通信失败！</translation>
    </message>
    <message>
        <source>%1 failed: cannot open serial port %2</source>
        <translation>%1失败：无法访问计算机串口%2</translation>
    </message>
    <message>
        <source>%1 failed: garbled answer from the module!</source>
        <translation>%1通信失败！</translation>
    </message>
    <message>
        <source>%1 failed: unexpected answer from the module!</source>
        <translation>%1通信失败！</translation>
    </message>
    <message>
        <source>%1 failed: cannot write to the serial port!</source>
        <translation>%1通信失败！</translation>
    </message>
    <message>
        <source>%1 failed: no answer from the module!</source>
        <translation>%1通信失败！</translation>
    </message>
    <message>
        <source>%1: done!</source>
        <translation>%1成功！</translation>
    </message>
    <message>
        <source>%1 failed: file error!</source>
        <translation>%1失败：文件异常！</translation>
    </message>
    <message>
        <source>%1 failed: module storage full!</source>
        <translation>%1失败：存储器空间不足！</translation>
    </message>
    <message>
        <source>%1 failed: storage access error!</source>
        <translation>%1失败：存储器访问异常！</translation>
    </message>
</context>
<context>
    <name>Directory</name>
    <message>
        <source>%1: the module&apos;s files will be shown in the list. Continue?</source>
        <translation>%1将在音频文件列表内显示模块内的文件信息，确定继续吗？</translation>
    </message>
</context>
<context>
    <name>Download</name>
    <message>
        <source>%1 failed: no image!</source>
        <translation>%1失败：没有音频文件！</translation>
    </message>
    <message>
        <source>%1: interrupted!</source>
        <translation>%1已中断！</translation>
    </message>
    <message>
        <source>%1 failed: bad image: %2</source>
        <translation>%1失败：音频文件错误%2</translation>
    </message>
</context>
<context>
    <name>Format</name>
    <message>
        <source>Formatting deletes every image downloaded into the module. Continue?</source>
        <translation>串口格式化设备将删除所有已下载的音频文件，继续吗？</translation>
    </message>
</context>
<context>
    <name>ImageDecode</name>
    <message>
        <source>Done: WAV file written</source>
        <translation>成功：已生成WAV文件</translation>
    </message>
    <message>
        <source>Cannot write the WAV file: %1</source>
        <translation>写入WAV文件失败：%1</translation>
    </message>
</context>
<context>
    <name>IndexTable</name>
    <message>
        <source>%1 failed: cannot create output file %2!</source>
        <translation>%1失败：创建输出文件%2异常！</translation>
    </message>
    <message>
        <source>%1: done, see file &quot;%2&quot;!</source>
        <translation>%1成功，请查看&quot;%2&quot;文件！</translation>
    </message>
</context>
<context>
    <name>PromptScript</name>
    <message>
        <source>The file cannot be read.</source>
        <translation>无法读取该文件。</translation>
    </message>
    <message>
        <source>It holds no prompt.</source>
        <translation>其中没有任何提示音。</translation>
    </message>
    <message>
        <source>Row %1: the header has no column &quot;%2&quot;.</source>
        <translation>第%1行：表头缺少“%2”列。</translation>
    </message>
    <message>
        <source>Row %1, column %2: a quote is opened and never closed.</source>
        <translation>第%1行第%2列：引号未闭合。</translation>
    </message>
    <message>
        <source>Row %1, column %2: the number is not a number: &quot;%3&quot;</source>
        <translation>第%1行第%2列：序号不是数字：“%3”</translation>
    </message>
    <message>
        <source>Row %1, column %2: the number is not between 1 and 240: %3</source>
        <translation>第%1行第%2列：序号不在1到240之间：%3</translation>
    </message>
    <message>
        <source>Row %1, column %2: number %3 is already in row %4.</source>
        <translation>第%1行第%2列：序号%3已在第%4行出现。</translation>
    </message>
    <message>
        <source>Row %1, column %2: the text is empty.</source>
        <translation>第%1行第%2列：文本为空。</translation>
    </message>
    <message>
        <source>Row %1, column %2: the name cannot be a file name (empty, a character such as / \ : * ? &quot; &lt; &gt; |, a character GBK lacks, or longer than an image&apos;s name): &quot;%3&quot;</source>
        <translation>第%1行第%2列：名称不能用作文件名（为空、含有 / \ : * ? &quot; &lt; &gt; | 等字符、含有GBK无法表示的字符，或超过镜像名称的长度）：“%3”</translation>
    </message>
    <message>
        <source>Row %1, column %2: id %3 is already in row %4.</source>
        <translation>第%1行第%2列：标识%3已在第%4行出现。</translation>
    </message>
    <message>
        <source>The script cannot be used: %1</source>
        <translation>无法使用该脚本：%1</translation>
    </message>
    <message>
        <source>The script cannot be used: %1: %2</source>
        <translation>无法使用该脚本：%1：%2</translation>
    </message>
    <message>
        <source>Row %1, column %2: the id is not a C identifier (letters, digits and _, not first a digit, not a keyword of C or C++): &quot;%3&quot;</source>
        <translation>第%1行第%2列：标识不是C语言标识符（由字母、数字和_组成，不以数字开头，且不是C或C++的关键字）：“%3”</translation>
    </message>
</context>
<context>
    <name>SlotCapacity</name>
    <message>
        <source>The image of file number %1 has %2 pages, more than the %3 of an empty module</source>
        <translation>文件序号%1的音频文件有%2页，超过空模块可容纳的%3页</translation>
    </message>
    <message>
        <source>The %1 files of the list take %2 blocks, more than the %3 of an empty module (%4 pages a block, at least 1 block a file)</source>
        <translation>文件列表中的%1个文件共占%2块，超过空模块的%3块（每块%4页，每个文件至少占1块）</translation>
    </message>
    <message>
        <source>Failed: not enough room in the module, nothing written: the list needs %1 blocks, the module has %2 (%3 too many)</source>
        <translation>失败：存储器空间不足，未写入任何文件：文件列表需要%1个存储块，模块可用%2个存储块（超出%3个）</translation>
    </message>
    <message>
        <source>%1 failed: not enough room in the module, nothing written: the list needs %2 blocks, the module has %3 (%4 too many)</source>
        <translation>%1失败：存储器空间不足，未写入任何文件：文件列表需要%2个存储块，模块可用%3个存储块（超出%4个）</translation>
    </message>
</context>
<context>
    <name>SlotList</name>
    <message>
        <source>%1: file number %2</source>
        <translation>%1：文件序号%2</translation>
    </message>
    <message>
        <source>Remove every file from the slot list?</source>
        <translation>确定要删除音频文件列表中的所有文件吗？</translation>
    </message>
    <message>
        <source>Images (*.bin)|*.bin</source>
        <translation>Binary Files(*.bin)|*.bin</translation>
    </message>
</context>
<context>
    <name>SlotListFile</name>
    <message>
        <source>Cannot save the list file: it cannot hold this path: %1</source>
        <translation>保存文件列表失败，文件列表无法保存此路径：%1</translation>
    </message>
    <message>
        <source>Cannot save the list file; check that it is not read-only and the disk has room: %1</source>
        <translation>保存文件列表失败，请检查文件是否只读或磁盘空间：%1</translation>
    </message>
    <message>
        <source>Cannot read the list file; check that it exists and is readable: %1</source>
        <translation>读取文件列表失败，请检查文件是否存在并可读：%1</translation>
    </message>
    <message>
        <source>Cannot read the list file: it holds no slot list: %1</source>
        <translation>读取文件列表失败，文件中没有文件列表：%1</translation>
    </message>
    <message>
        <source>List files (*.lst)|*.lst</source>
        <translation>List Files(*.lst)|*.lst</translation>
    </message>
</context>
<context>
    <name>SlotRun</name>
    <message>
        <source>%1 files from file number %2 on would go past file number %3; no file converted</source>
        <translation>%1个文件从文件序号%2起将超出文件序号%3，未转换任何文件</translation>
    </message>
</context>
<context>
    <name>StorageInfo</name>
    <message>
        <source>Free blocks: %1</source>
        <translation>剩余：%1个存储块</translation>
    </message>
    <message>
        <source>Images: %1</source>
        <translation>音频文件：%1个</translation>
    </message>
</context>
<context>
    <name>Ui</name>
    <message>
        <source>%1 exists. Replace it?</source>
        <translation>%1 文件已存在，替换吗？</translation>
    </message>
</context>
<context>
    <name>Verify</name>
    <message>
        <source>%1 failed: file number %2 is not in the module</source>
        <translation>%1失败：文件序号%2在模块内没有文件</translation>
    </message>
    <message>
        <source>%1 failed: file number %2 has another name (image: %3, module: %4)</source>
        <translation>%1失败：文件序号%2的文件名不一致（音频文件：%3，模块：%4）</translation>
    </message>
    <message>
        <source>%1 failed: file number %2 has another data length (image: %3, module: %4)</source>
        <translation>%1失败：文件序号%2的数据长度不一致（音频文件：%3，模块：%4）</translation>
    </message>
    <message>
        <source>%1: done, names and data lengths in the module match the images</source>
        <translation>%1成功：模块内的文件名和数据长度与音频文件一致</translation>
    </message>
</context>
</TS>
