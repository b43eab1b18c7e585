<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Confirm</name>
    <message>
        <source>%1 (not confirmed: add --yes to confirm)</source>
        <translation>%1（未确认：加 --yes 以确认）</translation>
    </message>
</context>
<context>
    <name>Delete</name>
    <message>
        <source>%1 failed: the module holds no file number %2</source>
        <translation>%1失败：模块内没有文件序号%2</translation>
    </message>
</context>
<context>
    <name>Diff</name>
    <message>
        <source>Cannot read a set from %1</source>
        <translation>无法从%1读取整套文件</translation>
    </message>
    <message>
        <source>Not a list file, a packed folder or export&apos;s JSON: %1</source>
        <translation>不是文件列表、打包的文件夹或export输出的JSON：%1</translation>
    </message>
    <message>
        <source>No such file or folder: %1</source>
        <translation>文件或文件夹不存在：%1</translation>
    </message>
    <message>
        <source>%1 added: %2, %3 s</source>
        <translation>%1 新增：%2，%3秒</translation>
    </message>
    <message>
        <source>%1 removed: %2, %3 s</source>
        <translation>%1 删除：%2，%3秒</translation>
    </message>
    <message>
        <source>%1 changed: %2, %3 s before, %4 s after</source>
        <translation>%1 更改：%2，之前%3秒，之后%4秒</translation>
    </message>
    <message>
        <source>%1 changed: %2, was %5, %3 s before, %4 s after</source>
        <translation>%1 更改：%2，原为%5，之前%3秒，之后%4秒</translation>
    </message>
    <message>
        <source>%1 renamed: %2 to %3</source>
        <translation>%1 改名：%2改为%3</translation>
    </message>
    <message>
        <source>%1 unchanged: %2</source>
        <translation>%1 未变：%2</translation>
    </message>
    <message>
        <source>%1 text: %2 before, %3 after</source>
        <translation>%1 文字：之前为%2，之后为%3</translation>
    </message>
    <message>
        <source>Added %1, removed %2, changed %3, renamed %4, unchanged %5</source>
        <translation>新增%1，删除%2，更改%3，改名%4，未变%5</translation>
    </message>
</context>
<context>
    <name>Download</name>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Modules written: %2 of %1</source>
        <translation>%1个模块中%2个写入成功</translation>
    </message>
    <message>
        <source>Not written to %1: %2</source>
        <translation>未写入%1：%2</translation>
    </message>
</context>
<context>
    <name>Export</name>
    <message>
        <source>Export failed: the output is the list file or one of its images: %1</source>
        <translation>导出失败：输出文件就是文件列表或其中的音频文件：%1</translation>
    </message>
    <message>
        <source>Export failed: cannot write %1: %2</source>
        <translation>导出失败：无法写入%1：%2</translation>
    </message>
    <message>
        <source>Files exported: %1, into %2</source>
        <translation>已导出%1个文件：%2</translation>
    </message>
</context>
<context>
    <name>ExportHeader</name>
    <message>
        <source>The files of a slot list, by orvelctl export.</source>
        <translation>音频文件列表中的文件，由 orvelctl export 生成。</translation>
    </message>
</context>
<context>
    <name>Help</name>
    <message>
        <source>Serial port: COMn as in the window (ports/COMn in the current folder, else /dev/ttyS(n-1)) or a device path. Comma-separated for several modules at once. Default COM1.</source>
        <translation>计算机串口：与窗口相同的COMn（当前文件夹中的ports/COMn，否则/dev/ttyS(n-1)），或设备路径。多个模块同时写入时以逗号分隔。默认COM1。</translation>
    </message>
    <message>
        <source>Serial port: COMn as in the window (ports/COMn in the current folder, else /dev/ttyS(n-1)) or a device path. Default COM1.</source>
        <translation>计算机串口：与窗口相同的COMn（当前文件夹中的ports/COMn，否则/dev/ttyS(n-1)），或设备路径。默认COM1。</translation>
    </message>
    <message>
        <source>The module&apos;s rate: %1, or auto to find it first. Default %2.</source>
        <translation>模块的通信速率：%1，或auto（先查找速率）。默认%2。</translation>
    </message>
    <message>
        <source>Print one JSON line per event, the last with the outcome.</source>
        <translation>每个事件输出一行JSON，最后一行为结果。</translation>
    </message>
    <message>
        <source>Print one JSON document with the outcome.</source>
        <translation>以一个JSON文档输出结果。</translation>
    </message>
    <message>
        <source>Answer OK to every question.</source>
        <translation>对每个询问都回答“确定”。</translation>
    </message>
    <message>
        <source>0 loudest .. 3 softest (default 0).</source>
        <translation>0最响 .. 3最轻（默认0）。</translation>
    </message>
    <message>
        <source>0 stop, 1..9 times, 10 endless (default 1).</source>
        <translation>0停止，1..9次，10无限循环（默认1）。</translation>
    </message>
    <message>
        <source>Pause between repeats in tenths of a second (default 20).</source>
        <translation>两次播放之间的间隔，单位0.1秒（默认20）。</translation>
    </message>
    <message>
        <source>Convert recordings into audio images (into bin/ of the current folder, or --out). A 16 kHz mono 16-bit WAV without options is imported exactly as the window does; anything else (any WAV, MP3, M4A/AAC, FLAC, Ogg, Opus, AMR) is mixed to mono and resampled to 16 kHz.</source>
        <translation>把录音文件转换为音频文件（写入当前文件夹的bin/，或--out）。不带选项时，16kHz单声道16位WAV文件与窗口的导入完全相同；其他录音（任意WAV、MP3、M4A/AAC、FLAC、Ogg、Opus、AMR）混为单声道并重采样为16kHz。</translation>
    </message>
    <message>
        <source>Folder for the images.</source>
        <translation>音频文件的输出文件夹。</translation>
    </message>
    <message>
        <source>Level to this EBU R128 loudness, no sample peak above --peak (default -1 dBFS).</source>
        <translation>调整到此EBU R128响度，采样峰值不超过--peak（默认-1 dBFS）。</translation>
    </message>
    <message>
        <source>Alone: normalise the sample peak to this level. With --loudness: the ceiling.</source>
        <translation>单独使用：把采样峰值调整到此电平。与--loudness同用：峰值上限。</translation>
    </message>
    <message>
        <source>Never raise the level by more than this (default 30 dB).</source>
        <translation>电平提升不超过此值（默认30 dB）。</translation>
    </message>
    <message>
        <source>Cut the silence at both ends, found against the recording&apos;s own background (30 ms kept); nothing is cut where speech does not stand out from it.</source>
        <translation>裁剪两端的静音，以录音自身的背景为准（保留30毫秒）；语音不明显高于背景时不裁剪。</translation>
    </message>
    <message>
        <source>standard (the window&apos;s import) or search (a trellis: better sound, same decoder, slower).</source>
        <translation>standard（与窗口的导入相同）或search（网格搜索：音质更好，解码相同，较慢）。</translation>
    </message>
    <message>
        <source>Refuse what the window&apos;s import refuses, with its texts.</source>
        <translation>窗口的导入拒绝的录音同样拒绝，提示与窗口相同。</translation>
    </message>
    <message>
        <source>Set the images into this list file (created when missing), from --slot on.</source>
        <translation>把音频文件从--slot起填入此文件列表（不存在时新建）。</translation>
    </message>
    <message>
        <source>The slot of the first image in --list.</source>
        <translation>第一个音频文件在--list中的文件序号。</translation>
    </message>
    <message>
        <source>Take the recordings in the order of their names (2 before 10).</source>
        <translation>按文件名顺序处理录音文件（2在10之前）。</translation>
    </message>
    <message>
        <source>Write the signal the module plays for an image as a WAV recording (asks before replacing a file: confirm with --yes).</source>
        <translation>把模块播放音频文件时的信号写成WAV文件（替换已有文件前询问：以--yes确认）。</translation>
    </message>
    <message>
        <source>Find the module&apos;s rate.</source>
        <translation>查找模块的通信速率。</translation>
    </message>
    <message>
        <source>Switch the module (at --baud) to RATE.</source>
        <translation>把模块（当前为--baud）切换到通信速率RATE。</translation>
    </message>
    <message>
        <source>Write images into the module&apos;s files of the slots&apos; numbers.</source>
        <translation>把音频文件下载到模块中对应文件序号的文件。</translation>
    </message>
    <message>
        <source>Rapid mode: one answer per 64 pages.</source>
        <translation>快速下载：每64页应答一次。</translation>
    </message>
    <message>
        <source>Read each written file&apos;s directory entry back and compare it.</source>
        <translation>读回每个已写入文件的目录项并校验。</translation>
    </message>
    <message>
        <source>A slot list file.</source>
        <translation>文件列表。</translation>
    </message>
    <message>
        <source>Slot number (1..240) and image, as two arguments; repeatable.</source>
        <translation>文件序号（1..240）和音频文件，两个参数；可重复。</translation>
    </message>
    <message>
        <source>Whether a list&apos;s files fit: per file its blocks, then the total against an empty module&apos;s %1 blocks, or with --port against the module&apos;s free blocks plus those of the files the list replaces. Exit status 1 when they do not fit.</source>
        <translation>检查文件列表中的文件能否写入：逐个列出文件占用的存储块，再把合计与空模块的%1个存储块比较，或加--port时与模块剩余的存储块加上将被替换的文件的存储块比较。无法写入时退出状态为1。</translation>
    </message>
    <message>
        <source>csv, json or c (default csv).</source>
        <translation>csv、json或c（默认csv）。</translation>
    </message>
    <message>
        <source>The file to write.</source>
        <translation>输出文件。</translation>
    </message>
    <message>
        <source>Hand a set over: copy the list&apos;s images into DIR/bin/ and write the list into DIR with paths relative to it, and DIR/manifest.json (each file&apos;s number, name, SHA-256 and blocks, and the set&apos;s SHA-256 as the station logs it). DIR is made, or must be empty; nothing is made when an image is bad or two images share a name.</source>
        <translation>打包交付整套文件：把文件列表中的音频文件复制到DIR/bin/，把文件列表以相对DIR的路径写入DIR，并写入DIR/manifest.json（每个文件的文件序号、文件名、SHA-256和存储块数，以及整套文件的SHA-256，与工位日志相同）。DIR将被创建，或必须为空；有音频文件异常或两个音频文件同名时不生成任何文件。</translation>
    </message>
    <message>
        <source>A production station: program and verify every module plugged into the ports, log each, until Ctrl-C. --json: one JSON line per event.</source>
        <translation>生产工位：对插入各串口的每个模块写入并校验，逐个记入日志，直到按Ctrl-C。--json：每个事件输出一行JSON。</translation>
    </message>
    <message>
        <source>Ports to watch: COMn, a device path or a glob of either (/dev/ttyUSB*, ports/COM*); repeatable.</source>
        <translation>要监视的串口：COMn、设备路径或二者的通配符（/dev/ttyUSB*、ports/COM*）；可重复。</translation>
    </message>
    <message>
        <source>The slot list file to write into every module.</source>
        <translation>写入每个模块的文件列表。</translation>
    </message>
    <message>
        <source>Append one JSON line per finished module to this file.</source>
        <translation>每完成一个模块，向此文件追加一行JSON。</translation>
    </message>
    <message>
        <source>The station&apos;s name in every record (default: the host name).</source>
        <translation>每条记录中的工位名称（默认：主机名）。</translation>
    </message>
    <message>
        <source>Who runs the station, in every record and the start event.</source>
        <translation>操作员，写入每条记录和启动事件。</translation>
    </message>
    <message>
        <source>Format each module before writing (else files not in the list are named in its record).</source>
        <translation>写入前格式化每个模块（否则在记录中列出不在文件列表中的文件）。</translation>
    </message>
    <message>
        <source>List the files the module holds.</source>
        <translation>列出模块中的文件。</translation>
    </message>
    <message>
        <source>Play up to eight of the module&apos;s files, one after another.</source>
        <translation>依次播放模块中最多8个文件。</translation>
    </message>
    <message>
        <source>Print the bytes of the play command the module receives for up to eight files, checksum included, as hex and as a C array (nothing is sent).</source>
        <translation>输出模块收到的最多8个文件的播放命令的字节（含校验和），以十六进制和C数组表示（不发送）。</translation>
    </message>
    <message>
        <source>Delete the module&apos;s file N.</source>
        <translation>删除模块中的文件N。</translation>
    </message>
    <message>
        <source>Delete every file in the module (asks: confirm with --yes).</source>
        <translation>删除模块中的所有文件（先询问：以--yes确认）。</translation>
    </message>
    <message>
        <source>The module&apos;s free storage blocks and file count.</source>
        <translation>模块的剩余存储块数和文件数。</translation>
    </message>
    <message>
        <source>Save the module&apos;s index table (512 bytes) as DirFat.bin or --out.</source>
        <translation>把模块的索引表（512字节）保存为DirFat.bin或--out。</translation>
    </message>
    <message>
        <source>Play images as one sentence through the sound output, back to back as the module plays several files in a row (or write it as a WAV recording with --out).</source>
        <translation>通过声音输出把音频文件连成一句播放，与模块连续播放多个文件相同（或以--out写成WAV文件）。</translation>
    </message>
    <message>
        <source>The sound output, by the id or description --list-devices shows.</source>
        <translation>声音输出，以--list-devices显示的标识或描述指定。</translation>
    </message>
    <message>
        <source>List the sound outputs (* the default).</source>
        <translation>列出声音输出（*为默认）。</translation>
    </message>
    <message>
        <source>Take the files of these numbers (1 to 8 of them) from this list, as the module&apos;s multi-file play would.</source>
        <translation>从此文件列表取这些文件序号（1到8个）的文件，与模块的多文件播放相同。</translation>
    </message>
    <message>
        <source>Silence between two images (default 0).</source>
        <translation>两个音频文件之间的静音（默认0）。</translation>
    </message>
    <message>
        <source>Write the sentence to this WAV file instead of playing it (asks before replacing it).</source>
        <translation>把这句写入此WAV文件而不播放（替换已有文件前询问）。</translation>
    </message>
    <message>
        <source>Draw the waveform of an image, or of several as one sentence with a mark at each join, as a PNG, JPEG or BMP picture (by the name&apos;s suffix), clipped stretches in red (asks before replacing a file: confirm with --yes).</source>
        <translation>把音频文件的波形，或把多个音频文件连成一句（在每个连接处标记）的波形，画成PNG、JPEG或BMP图片（按文件名后缀），削波部分为红色（替换已有文件前询问：以--yes确认）。</translation>
    </message>
    <message>
        <source>Picture size in pixels (default 1000x250).</source>
        <translation>图片尺寸，单位像素（默认1000x250）。</translation>
    </message>
    <message>
        <source>Usage: orvelctl COMMAND [options] [arguments]

Commands:</source>
        <translation>用法：orvelctl 命令 [选项] [参数]

命令：</translation>
    </message>
    <message>
        <source>
Common options: --port, --baud, --json, --yes, as each command takes them.
&apos;orvelctl COMMAND --help&apos; lists a command&apos;s options; &apos;orvelctl --version&apos; the version.
Exit status: 0 success, 1 nothing done (a question refused), 2 usage, 3 port failure,
4 communication or module failure, 5 file failure, 130 interrupted (Ctrl-C).</source>
        <translation>
通用选项：--port、--baud、--json、--yes，视命令而定。
&apos;orvelctl 命令 --help&apos;列出命令的选项；&apos;orvelctl --version&apos;显示版本。
退出状态：0成功，1未执行（询问被拒绝），2用法错误，3串口失败，
4通信或模块失败，5文件失败，130已中断（Ctrl-C）。</translation>
    </message>
    <message>
        <source>Show this help.</source>
        <translation>显示此帮助。</translation>
    </message>
    <message>
        <source>Usage: orvelctl %1 [options] %2</source>
        <translation>用法：orvelctl %1 [选项] %2</translation>
    </message>
    <message>
        <source>Options:</source>
        <translation>选项：</translation>
    </message>
    <message>
        <source>Lower steady background noise by up to 12 dB, measured in the recording&apos;s quietest stretches.</source>
        <translation>将持续的背景噪声降低最多12dB，按录音中最安静的片段测量。</translation>
    </message>
    <message>
        <source>Remove mains hum at 50 or 60 Hz and its harmonics up to 1 kHz, followed through the recording&apos;s quiet stretches.</source>
        <translation>去除50或60Hz的交流声及其1kHz以下的谐波，按录音中安静的片段跟踪。</translation>
    </message>
    <message>
        <source>What changed between two releases of a set, each a list file, a packed folder or export&apos;s JSON: per number added, removed, changed (by SHA-256, with the seconds before and after), renamed or unchanged, and the text where both carry a script&apos;s. Exit status 0 when nothing changed, 1 when something did.</source>
        <translation>比较整套文件的两个版本有何变化，每个版本为文件列表、打包的文件夹或export输出的JSON：按文件序号列出新增、删除、更改（按SHA-256，附前后的秒数）、改名或未变，两个版本都带有脚本文字时也比较文字。无变化时退出状态为0，有变化时为1。</translation>
    </message>
    <message>
        <source>Describe a list&apos;s set for firmware: per file its number, name, pages, blocks, seconds and SHA-256, and the set&apos;s SHA-256 (as the station records it). CSV (UTF-8, a header row, the set in the last row), JSON or a C header of #defines (each file&apos;s number, milliseconds and pages, and the set&apos;s SHA-256 as a string); to standard output or --out (asks before replacing a file: confirm with --yes).</source>
        <translation>为固件描述文件列表中的文件：每个文件的文件序号、文件名、页数、存储块数、秒数和SHA-256，以及整套文件的SHA-256（与工位记录的相同）。格式为CSV（UTF-8，有标题行，最后一行为整套文件）、JSON或由#define组成的C头文件（每个文件的文件序号、毫秒数和页数，以及以字符串表示的整套文件SHA-256）；输出到标准输出或--out（替换已有文件前询问：以--yes确认）。</translation>
    </message>
    <message>
        <source>The set&apos;s prompt script (CSV): in a C header a file whose name is not plain ASCII takes its row&apos;s id.</source>
        <translation>该套文件的提示音脚本（CSV）：在C头文件中，名称不全是ASCII字符的文件使用其所在行的标识。</translation>
    </message>
    <message>
        <source>The set&apos;s prompt script (CSV): each file&apos;s text goes into the manifest, so that diff shows a text that changed.</source>
        <translation>整套文件的提示音脚本（CSV）：每个文件的文本写入清单，diff即可显示改变了的文本。</translation>
    </message>
    <message>
        <source>Speak a text into an audio image marked as a placeholder (FILE.bin.placeholder beside it), or into a WAV of what the module plays, converted as convert does. The voice follows the text: English where every letter is Latin, else Mandarin.</source>
        <translation>将文字合成语音，转换为音频镜像并标记为占位（旁边的 FILE.bin.placeholder），或转换为模块播放效果的 WAV，转换方式与 convert 相同。语音随文字而定：字母全为拉丁字母时用英语，否则用普通话。</translation>
    </message>
    <message>
        <source>The image (.bin) or WAV (.wav) to write.</source>
        <translation>输出的镜像（.bin）或 WAV（.wav）。</translation>
    </message>
    <message>
        <source>cmn (Mandarin), yue (Cantonese) or en-us (English).</source>
        <translation>cmn（普通话）、yue（粤语）或 en-us（英语）。</translation>
    </message>
    <message>
        <source>Program a set that still holds images spoken from text (say) in place of recordings.</source>
        <translation>烧录仍含有文字合成（say）的占位镜像而非录音的语音集。</translation>
    </message>
    <message>
        <source>Speak each row of a script into DIR/bin/NAME.bin, marked as a placeholder, and put it into its number in a list file, converted as say does.</source>
        <translation>将脚本的每一行合成语音，写入 DIR/bin/NAME.bin 并标记为占位，再放入列表文件中对应的文件号，转换方式与 say 相同。</translation>
    </message>
    <message>
        <source>The folder of bin/ and the list (default: the current one).</source>
        <translation>bin/ 与列表所在的文件夹（默认：当前文件夹）。</translation>
    </message>
    <message>
        <source>The list file to set the images into (default: DIR/SCRIPT.lst; created when missing, its other slots kept).</source>
        <translation>放入镜像的列表文件（默认：DIR/SCRIPT.lst；不存在时新建，其他文件号保持不变）。</translation>
    </message>
    <message>
        <source>Record a prompt from the sound input until Enter (or for --seconds), trimmed and levelled as the window imports a recording, into an image (asks before replacing a file: confirm with --yes).</source>
        <translation>从声音输入设备录制一段提示音，直到按回车键（或录满--seconds秒），按窗口导入录音的方式裁剪并调整音量，写成音频文件（替换已有文件前询问：以--yes确认）。</translation>
    </message>
    <message>
        <source>The image to write.</source>
        <translation>要写入的音频文件。</translation>
    </message>
    <message>
        <source>Stop after this many seconds.</source>
        <translation>录满这么多秒后停止。</translation>
    </message>
</context>
<context>
    <name>Interrupted</name>
    <message>
        <source>Interrupted (the command had finished)</source>
        <translation>已中断（命令已执行完毕）</translation>
    </message>
</context>
<context>
    <name>Output</name>
    <message>
        <source>%1 exists, not replaced (add --yes to replace it)</source>
        <translation>%1 已存在，未替换（加 --yes 以替换）</translation>
    </message>
</context>
<context>
    <name>Pack</name>
    <message>
        <source>Two images of one name (a name holds one file in the module): %1, %2</source>
        <translation>两个音频文件同名（模块中一个文件名只能有一个文件）：%1、%2</translation>
    </message>
    <message>
        <source>Pack failed, the folder is not empty: %1</source>
        <translation>打包失败，文件夹不是空的：%1</translation>
    </message>
    <message>
        <source>Pack failed, not a folder: %1</source>
        <translation>打包失败，不是文件夹：%1</translation>
    </message>
    <message>
        <source>Pack failed, cannot make a folder here: %1</source>
        <translation>打包失败，无法在此创建文件夹：%1</translation>
    </message>
    <message>
        <source>Pack failed, cannot write: %1</source>
        <translation>打包失败，无法写入文件：%1</translation>
    </message>
    <message>
        <source>Pack failed, cannot rename %1 to %2</source>
        <translation>打包失败，无法将%1改名为%2</translation>
    </message>
    <message>
        <source>Files packed: %1, into %2</source>
        <translation>已打包%1个文件：%2</translation>
    </message>
</context>
<context>
    <name>Plan</name>
    <message>
        <source>Room check</source>
        <translation>检查文件列表容量</translation>
    </message>
    <message>
        <source>silent</source>
        <translation>静音</translation>
    </message>
    <message>
        <source>%1 LUFS</source>
        <translation>%1LUFS</translation>
    </message>
    <message>
        <source>peak %1</source>
        <translation>峰值%1</translation>
    </message>
    <message>
        <source>%1 dBFS</source>
        <translation>%1dBFS</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1秒</translation>
    </message>
    <message>
        <source>%1 pages</source>
        <translation>%1页</translation>
    </message>
    <message>
        <source>%1 blocks</source>
        <translation>%1块</translation>
    </message>
    <message>
        <source>too short to measure loudness</source>
        <translation>过短，无法测量响度</translation>
    </message>
    <message>
        <source>%1 LU from the median</source>
        <translation>与中位响度相差%1LU</translation>
    </message>
    <message>
        <source>File number %1 is %2 pages over a whole block: %3 ms shorter saves a block</source>
        <translation>文件序号%1超出整块%2页：缩短%3毫秒可少占1个存储块</translation>
    </message>
    <message>
        <source>%1 files are a few pages over a whole block: %2 ms shorter in all saves %1 blocks</source>
        <translation>共%1个文件只超出整块几页：缩短共%2毫秒可少占%1个存储块</translation>
    </message>
    <message>
        <source>Median loudness: %1</source>
        <translation>中位响度：%1</translation>
    </message>
    <message>
        <source>Total: %1 blocks, %2 available (%3 free on the module, plus %4 of the files replaced): it fits</source>
        <translation>合计：%1个存储块，可用%2个存储块（模块剩余%3个，加上将被替换的文件的%4个）：可以写入</translation>
    </message>
    <message>
        <source>Total: %1 blocks, %2 available (%3 free on the module, plus %4 of the files replaced): %5 blocks too many</source>
        <translation>合计：%1个存储块，可用%2个存储块（模块剩余%3个，加上将被替换的文件的%4个）：超出%5个存储块</translation>
    </message>
    <message>
        <source>Total: %1 blocks, %2 available: it fits</source>
        <translation>合计：%1个存储块，可用%2个存储块：可以写入</translation>
    </message>
    <message>
        <source>Total: %1 blocks, %2 available: %3 blocks too many</source>
        <translation>合计：%1个存储块，可用%2个存储块：超出%3个存储块</translation>
    </message>
    <message>
        <source>%1 (short word)</source>
        <translation>%1（短词）</translation>
    </message>
    <message>
        <source>peak at the %1 dBFS ceiling: its peak may have set its level</source>
        <translation>峰值处于%1dBFS上限：电平可能由峰值决定</translation>
    </message>
    <message>
        <source>placeholder: spoken from text, not recorded</source>
        <translation>占位：文字合成，尚未录音</translation>
    </message>
</context>
<context>
    <name>PortOpen</name>
    <message>
        <source>%1 (%2)</source>
        <translation>%1（%2）</translation>
    </message>
    <message>
        <source>%1: no such device</source>
        <translation>%1：设备不存在</translation>
    </message>
    <message>
        <source>%1: the port is in use by another program</source>
        <translation>%1：串口正被其他程序使用</translation>
    </message>
    <message>
        <source>%1: no permission (add the user to the dialout group: sudo usermod -aG dialout $USER, then log in again)</source>
        <translation>%1：没有访问权限（把用户加入dialout组：sudo usermod -aG dialout $USER，再重新登录）</translation>
    </message>
    <message>
        <source>%1: not a serial port</source>
        <translation>%1：不是串口设备</translation>
    </message>
    <message>
        <source>%1: cannot set up the port</source>
        <translation>%1：无法设置串口参数</translation>
    </message>
    <message>
        <source>%1: cannot set up the port (%2)</source>
        <translation>%1：无法设置串口参数（%2）</translation>
    </message>
    <message>
        <source>%1: cannot open</source>
        <translation>%1：无法打开</translation>
    </message>
    <message>
        <source>%1: cannot open (%2)</source>
        <translation>%1：无法打开（%2）</translation>
    </message>
</context>
<context>
    <name>Say</name>
    <message>
        <source>Speaking failed: the speech library (espeak-ng) could not be loaded</source>
        <translation>语音合成失败：无法加载语音合成库（espeak-ng）</translation>
    </message>
    <message>
        <source>Speaking failed: the speech library has no voice %1</source>
        <translation>语音合成失败：语音合成库没有语音 %1</translation>
    </message>
    <message>
        <source>Speaking failed: the text gave no sound</source>
        <translation>语音合成失败：文字未合成出声音</translation>
    </message>
    <message>
        <source>Speaking failed</source>
        <translation>语音合成失败</translation>
    </message>
    <message>
        <source>Writing the placeholder mark failed: %1</source>
        <translation>写入占位标记失败：%1</translation>
    </message>
    <message>
        <source>%1: spoken in %2, %3 s</source>
        <translation>%1：以 %2 合成，%3秒</translation>
    </message>
    <message>
        <source>File number %1: %2 spoken in %3, %4 s</source>
        <translation>文件序号%1：%2，以 %3 合成，%4秒</translation>
    </message>
    <message>
        <source>File number %1: %2</source>
        <translation>文件序号%1：%2</translation>
    </message>
</context>
<context>
    <name>Simulator</name>
    <message>
        <source>Unknown option &apos;%1&apos;.</source>
        <translation>未知选项&apos;%1&apos;。</translation>
    </message>
    <message>
        <source>takes no arguments: %1</source>
        <translation>不带参数：%1</translation>
    </message>
    <message>
        <source>the port must be named COMn</source>
        <translation>串口名称必须为COMn</translation>
    </message>
    <message>
        <source>the rate must be 115200, 230400, 345600 or 518400</source>
        <translation>通信速率必须为115200、230400、345600或518400</translation>
    </message>
    <message>
        <source>bad fault &apos;%1&apos;</source>
        <translation>无效的故障&apos;%1&apos;</translation>
    </message>
    <message>
        <source>answer lost: the line moved to %1</source>
        <translation>应答丢失：线路已切换到%1</translation>
    </message>
    <message>
        <source>%1 bytes not understood (line at %2, module at %3)</source>
        <translation>%1字节无法识别（线路%2，模块%3）</translation>
    </message>
    <message>
        <source>disconnected</source>
        <translation>已断开</translation>
    </message>
    <message>
        <source>%1 is %2, module at %3 baud, %4 files, %5 free blocks</source>
        <translation>%1为%2，模块通信速率%3，%4个文件，剩余%5个存储块</translation>
    </message>
    <message>
        <source>could not save the store</source>
        <translation>无法保存模块的文件</translation>
    </message>
    <message>
        <source>cannot open a pseudo-terminal: %1</source>
        <translation>无法打开伪终端：%1</translation>
    </message>
    <message>
        <source>cannot create %1</source>
        <translation>无法创建%1</translation>
    </message>
    <message>
        <source>%1 exists and is not ours</source>
        <translation>%1已存在且不是本程序创建的</translation>
    </message>
    <message>
        <source>cannot replace %1</source>
        <translation>无法替换%1</translation>
    </message>
    <message>
        <source>cannot link %1</source>
        <translation>无法创建链接%1</translation>
    </message>
</context>
<context>
    <name>SimulatorHelp</name>
    <message>
        <source>Usage: %1 [options]</source>
        <translation>用法：%1 [选项]</translation>
    </message>
    <message>
        <source>Options:</source>
        <translation>选项：</translation>
    </message>
    <message>
        <source>Show this help.</source>
        <translation>显示此帮助。</translation>
    </message>
    <message>
        <source>The simulated voice module on a pseudo-terminal, linked as &lt;folder&gt;/ports/&lt;port&gt;.</source>
        <translation>伪终端上的模拟语音模块，链接为&lt;folder&gt;/ports/&lt;port&gt;。</translation>
    </message>
    <message>
        <source>Start-up folder of the program (default: .).</source>
        <translation>程序的启动文件夹（默认：.）。</translation>
    </message>
    <message>
        <source>Port name to appear as (default: COM1).</source>
        <translation>模拟的串口名称（默认：COM1）。</translation>
    </message>
    <message>
        <source>Rate the module starts at: 115200, 230400, 345600 or 518400 (default 115200).</source>
        <translation>模块启动时的通信速率：115200、230400、345600或518400（默认115200）。</translation>
    </message>
    <message>
        <source>Keep the module&apos;s files in this folder between runs.</source>
        <translation>在此文件夹中保存模块的文件，供下次运行使用。</translation>
    </message>
    <message>
        <source>Print every frame received and sent.</source>
        <translation>输出收到和发出的每一帧。</translation>
    </message>
    <message>
        <source>Inject a fault, kind[:command][@frame][=value]; kinds: silent, checksum, command, length, status, delay (value in read ticks), disconnect, datalength, flood, boot (the first value frames, or 1, unanswered). Repeatable.</source>
        <translation>注入故障，kind[:command][@frame][=value]；kind：silent、checksum、command、length、status、delay（value为读取周期数）、disconnect、datalength、flood、boot（前value帧，或1帧，不应答）。可重复。</translation>
    </message>
    <message>
        <source>The same as --help.</source>
        <translation>同--help。</translation>
    </message>
</context>
<context>
    <name>Usage</name>
    <message>
        <source>the rate must be %1 or auto: %2</source>
        <translation>通信速率必须为%1或auto：%2</translation>
    </message>
    <message>
        <source>download needs either --list or --slot</source>
        <translation>download需要--list或--slot之一</translation>
    </message>
    <message>
        <source>--format is csv, json or c: %1</source>
        <translation>--format应为csv、json或c：%1</translation>
    </message>
    <message>
        <source>%1 runs from %2 to %3: %4</source>
        <translation>%1的范围为%2到%3：%4</translation>
    </message>
    <message>
        <source>a file number</source>
        <translation>文件序号</translation>
    </message>
    <message>
        <source>play needs one to eight file numbers</source>
        <translation>play需要1到8个文件序号</translation>
    </message>
    <message>
        <source>frame needs the frame to build: play</source>
        <translation>frame需要指定要生成的帧：play</translation>
    </message>
    <message>
        <source>frame play needs one to eight file numbers</source>
        <translation>frame play需要1到8个文件序号</translation>
    </message>
    <message>
        <source>set-baud needs one rate: %1 or %2</source>
        <translation>set-baud需要一个通信速率：%1或%2</translation>
    </message>
    <message>
        <source>Try &apos;orvelctl --help&apos;.</source>
        <translation>请运行&apos;orvelctl --help&apos;查看用法。</translation>
    </message>
    <message>
        <source>decode needs an image and the WAV file to write</source>
        <translation>decode需要一个音频文件和要写入的WAV文件</translation>
    </message>
    <message>
        <source>plan needs one list file</source>
        <translation>plan需要一个文件列表</translation>
    </message>
    <message>
        <source>export needs one list file</source>
        <translation>export需要一个文件列表</translation>
    </message>
    <message>
        <source>pack needs a list file and a folder</source>
        <translation>pack需要一个文件列表和一个文件夹</translation>
    </message>
    <message>
        <source>delete needs one file number</source>
        <translation>delete需要一个文件序号</translation>
    </message>
    <message>
        <source>--slot needs a number and an image</source>
        <translation>--slot需要一个文件序号和一个音频文件</translation>
    </message>
    <message>
        <source>slot numbers run from 1 to %1: %2</source>
        <translation>文件序号的范围为1到%1：%2</translation>
    </message>
    <message>
        <source>slot %1 is given twice</source>
        <translation>文件序号%1重复指定</translation>
    </message>
    <message>
        <source>port %1 is given twice</source>
        <translation>串口%1重复指定</translation>
    </message>
    <message>
        <source>ports %1 and %2 are the same device %3</source>
        <translation>串口%1和%2是同一设备%3</translation>
    </message>
    <message>
        <source>--port names no port</source>
        <translation>--port未指定串口</translation>
    </message>
    <message>
        <source>%1 takes no arguments: %2</source>
        <translation>%1不带参数：%2</translation>
    </message>
    <message>
        <source>--port is given more than once (several modules: --port A,B)</source>
        <translation>--port指定了多次（多个模块：--port A,B）</translation>
    </message>
    <message>
        <source>several ports work for download only</source>
        <translation>只有download可以使用多个串口</translation>
    </message>
    <message>
        <source>Missing value after &apos;%1&apos;.</source>
        <translation>&apos;%1&apos;后缺少值。</translation>
    </message>
    <message>
        <source>Unexpected value after &apos;%1&apos;.</source>
        <translation>&apos;%1&apos;不带值。</translation>
    </message>
    <message>
        <source>Unknown option &apos;%1&apos;.</source>
        <translation>未知选项&apos;%1&apos;。</translation>
    </message>
    <message>
        <source>Unknown options: %1.</source>
        <translation>未知选项：%1。</translation>
    </message>
    <message>
        <source>unknown command &apos;%1&apos;</source>
        <translation>未知命令&apos;%1&apos;</translation>
    </message>
    <message>
        <source>diff needs two sets: OLD NEW</source>
        <translation>diff需要两套文件：OLD NEW</translation>
    </message>
    <message>
        <source>--voice is one of %1: %2</source>
        <translation>--voice 只能是 %1 之一：%2</translation>
    </message>
    <message>
        <source>say needs a text that is not empty</source>
        <translation>say 需要一段非空的文字</translation>
    </message>
    <message>
        <source>say needs --out FILE.bin (an image) or FILE.wav: %1</source>
        <translation>say 需要 --out FILE.bin（镜像）或 FILE.wav：%1</translation>
    </message>
    <message>
        <source>say needs one text</source>
        <translation>say 需要一段文字</translation>
    </message>
    <message>
        <source>placeholders needs one script</source>
        <translation>placeholders 需要一个脚本文件</translation>
    </message>
</context>
</TS>
