<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>ConversionReport</name>
    <message>
        <source>not measurable</source>
        <translation>无法测量</translation>
    </message>
    <message>
        <source>silence</source>
        <translation>静音</translation>
    </message>
    <message>
        <source>%1–%2 s</source>
        <translation>第%1–%2秒</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1、%2</translation>
    </message>
    <message>
        <source>%1, %2, %3</source>
        <translation>%1、%2、%3</translation>
    </message>
    <message>
        <source>Warning: audio at %1 and elsewhere, %2 places in all, could not be decoded; filled with silence</source>
        <translation>警告：%1等%2处无法解码，已以静音填充</translation>
    </message>
    <message>
        <source>Warning: audio at %1 could not be decoded; filled with silence</source>
        <translation>警告：%1无法解码，已以静音填充</translation>
    </message>
    <message>
        <source>Samples clipped in playback: %1</source>
        <translation>播放时削波采样：%1个</translation>
    </message>
    <message>
        <source>Warning: undecodable packets skipped: %1</source>
        <translation>警告：跳过%1个无法解码的数据包</translation>
    </message>
    <message>
        <source>Warning: the recording is incomplete and ends early at %1 s; only what comes before was converted (the file should last %2 s)</source>
        <translation>警告：录音文件不完整，在%1秒处提前结束，只转换了到此为止的部分（文件应有%2秒）</translation>
    </message>
    <message>
        <source>Warning: the recording is incomplete and ends early at %1 s; only what comes before was converted</source>
        <translation>警告：录音文件不完整，在%1秒处提前结束，只转换了到此为止的部分</translation>
    </message>
    <message>
        <source>mono</source>
        <translation>单声道</translation>
    </message>
    <message>
        <source>stereo</source>
        <translation>立体声</translation>
    </message>
    <message>
        <source>%1 channels</source>
        <translation>%1声道</translation>
    </message>
    <message>
        <source>Format: %1, %2 Hz, %3, %4 s → %5 Hz mono</source>
        <translation>格式：%1，%2Hz，%3，%4秒 → %5Hz单声道</translation>
    </message>
    <message>
        <source>Gain: %1 dB (loudness %2, peak %3)</source>
        <translation>增益：%1dB（响度%2，峰值%3）</translation>
    </message>
    <message>
        <source>%1 LUFS</source>
        <translation>%1LUFS</translation>
    </message>
    <message>
        <source>%1 dBFS</source>
        <translation>%1dBFS</translation>
    </message>
    <message>
        <source>Encoder: search</source>
        <translation>编码：搜索编码器</translation>
    </message>
    <message>
        <source>Encoder: standard</source>
        <translation>编码：标准编码器</translation>
    </message>
    <message>
        <source>Trimmed: %1 s at the start, %2 s at the end, %3 s kept</source>
        <translation>裁剪：开头%1秒，结尾%2秒，保留%3秒</translation>
    </message>
    <message>
        <source>Samples that are not numbers: %1, read as zero</source>
        <translation>非数值采样：%1个，按零处理</translation>
    </message>
    <message>
        <source>Not trimmed: the speech is only %1 dB above the background noise (%2 dB or more needed), so where it starts and ends cannot be found</source>
        <translation>未裁剪：语音只比背景噪声高%1dB（需要%2dB以上），找不到语音的起止</translation>
    </message>
    <message>
        <source>DC offset: %1% of full scale, removed</source>
        <translation>直流偏移：满刻度的%1%，已去除</translation>
    </message>
    <message>
        <source>Shorter than %1 s: the loudness cannot be measured; levelled by peak</source>
        <translation>时长不足%1秒，无法测量响度，按峰值调整</translation>
    </message>
    <message>
        <source>Shorter than %1 s: the loudness cannot be measured</source>
        <translation>时长不足%1秒，无法测量响度</translation>
    </message>
    <message>
        <source>The recording is close to silence (peak below %1 dBFS or under the loudness gate); its level is left as it is</source>
        <translation>录音接近静音（峰值低于%1dBFS或低于响度门限），电平保持原样</translation>
    </message>
    <message>
        <source>the loudness target of %1 LUFS</source>
        <translation>响度目标%1LUFS</translation>
    </message>
    <message>
        <source>the peak target of %1 dBFS</source>
        <translation>峰值目标%1dBFS</translation>
    </message>
    <message>
        <source>The gain cap of +%1 dB held the gain back, %3 dB short of %2</source>
        <translation>增益上限+%1dB限制了增益，距%2还差%3dB</translation>
    </message>
    <message>
        <source>The peak ceiling of %1 dBFS held the gain back, %3 dB short of %2</source>
        <translation>峰值上限%1dBFS限制了增益，距%2还差%3dB</translation>
    </message>
    <message>
        <source>Hum at %1 Hz removed: %2 dBFS before, %3 dBFS after</source>
        <translation>已去除%1Hz交流声：之前%2dBFS，之后%3dBFS</translation>
    </message>
    <message>
        <source>Background noise reduced: %1 dBFS before, %2 dBFS after</source>
        <translation>已降低背景噪声：之前%1dBFS，之后%2dBFS</translation>
    </message>
    <message>
        <source>Background noise not reduced: the speech does not stand out from it</source>
        <translation>未降低背景噪声：语音不比背景噪声明显更响</translation>
    </message>
    <message>
        <source>Note: hum at %1 Hz, %2 dB under the speech; removing hum (--dehum %1, or Import settings in the window) would take it out</source>
        <translation>提示：有%1Hz交流声，比语音低%2dB；去除交流声（--dehum %1，或窗口的导入设置）可将其去掉</translation>
    </message>
    <message>
        <source>Note: background noise %1 dB under the speech; noise reduction (--denoise, or Import settings in the window) would lower it</source>
        <translation>提示：背景噪声比语音低%1dB；降噪（--denoise，或窗口的导入设置）可将其降低</translation>
    </message>
    <message>
        <source>A short click at the start was trimmed away</source>
        <translation>开头有一次短促的咔嗒声，已裁掉</translation>
    </message>
    <message>
        <source>A short click at the end was trimmed away</source>
        <translation>结尾有一次短促的咔嗒声，已裁掉</translation>
    </message>
    <message>
        <source>A short click at the start limited the gain (trimming would cut it)</source>
        <translation>开头有一次短促的咔嗒声，限制了增益（裁剪可将其裁掉）</translation>
    </message>
    <message>
        <source>A short click at the end limited the gain (trimming would cut it)</source>
        <translation>结尾有一次短促的咔嗒声，限制了增益（裁剪可将其裁掉）</translation>
    </message>
    <message>
        <source>The recording is shorter than %1 s; not trimmed</source>
        <translation>录音短于%1秒，未裁剪</translation>
    </message>
    <message>
        <source>Loudness of a short word: shorter than %1 s, measured over its own length</source>
        <translation>短词响度：时长不足%1秒，按其自身时长测量</translation>
    </message>
    <message>
        <source>Warning: the recording itself is clipped: %1 samples at full scale, %2 of them in runs (the conversion cannot restore them)</source>
        <translation>警告：录音本身已削波，满刻度采样%1个，其中连续的%2个（转换无法恢复）</translation>
    </message>
</context>
<context>
    <name>Convert</name>
    <message>
        <source>Warning: the image has %1 pages and an empty module holds at most %2, so it cannot be downloaded</source>
        <translation>警告：音频文件有%1页，空模块最多可容纳%2页，无法下载</translation>
    </message>
    <message>
        <source>Warning: the character “%1” of the name has no GBK code; the module shows “?” for it</source>
        <translation>警告：文件名中的字符“%1”不能用GBK表示，模块内显示为“?”</translation>
    </message>
    <message>
        <source>Warning: the name is longer than %1 bytes; in the module it is “%2”</source>
        <translation>警告：文件名超过%1字节，模块内的文件名为“%2”</translation>
    </message>
    <message>
        <source>Interrupted: %1 and the files after it were not converted</source>
        <translation>已中断：%1及其后的文件未转换</translation>
    </message>
    <message>
        <source>%1: %2 exists, not replaced</source>
        <translation>%1: %2 已存在，未替换</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>ConvertList</name>
    <message>
        <source>File number %1: %2</source>
        <translation>文件序号%1：%2</translation>
    </message>
</context>
<context>
    <name>DecodedWav</name>
    <message>
        <source>Writing the WAV file failed: the output is the image itself: %1</source>
        <translation>写入WAV文件失败：输出文件就是音频文件本身：%1</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
</context>
<context>
    <name>Listen</name>
    <message>
        <source>File number %1 has no image: %2</source>
        <translation>文件序号%1没有音频文件：%2</translation>
    </message>
    <message>
        <source>Files: %1, length: %2</source>
        <translation>%1个文件，时长：%2</translation>
    </message>
    <message>
        <source>Interrupted: %1 and the files after it were not played</source>
        <translation>已中断：%1及其后的文件未播放</translation>
    </message>
    <message>
        <source>%1 files</source>
        <translation>%1个文件</translation>
    </message>
    <message>
        <source>Interrupted: %1 was not played to the end</source>
        <translation>已中断：%1未播放完</translation>
    </message>
    <message>
        <source>%1: played (%2)</source>
        <translation>%1: 播放完毕（%2）</translation>
    </message>
</context>
<context>
    <name>MediaReason</name>
    <message>
        <source>not a recognised recording</source>
        <translation>不是可识别的录音文件</translation>
    </message>
    <message>
        <source>the file is damaged</source>
        <translation>文件已损坏</translation>
    </message>
    <message>
        <source>the file is damaged or incomplete</source>
        <translation>文件已损坏或不完整</translation>
    </message>
    <message>
        <source>no decoder for %1</source>
        <translation>没有%1格式的解码器</translation>
    </message>
    <message>
        <source>no permission to read it</source>
        <translation>没有读取权限</translation>
    </message>
    <message>
        <source>no such file</source>
        <translation>文件不存在</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>内存不足</translation>
    </message>
    <message>
        <source>error reading the disk</source>
        <translation>读取磁盘出错</translation>
    </message>
</context>
<context>
    <name>Plot</name>
    <message>
        <source>Writing the %1 file failed: %2</source>
        <translation>写入%1文件失败：%2</translation>
    </message>
    <message>
        <source>Done: waveform picture written: %1</source>
        <translation>成功：已生成波形图：%1</translation>
    </message>
    <message>
        <source>Length: %1  pages: %2  peak: %3</source>
        <translation>时长：%1  存储页：%2  峰值：%3</translation>
    </message>
</context>
<context>
    <name>Record</name>
    <message>
        <source>Recording for %1 s: press Enter to stop sooner</source>
        <translation>正在录音%1秒：按回车键可提前停止</translation>
    </message>
    <message>
        <source>Recording: press Enter to stop</source>
        <translation>正在录音：按回车键停止</translation>
    </message>
    <message>
        <source>Interrupted: nothing written to %1</source>
        <translation>已中断：未写入%1</translation>
    </message>
    <message>
        <source>Recorded %1: %2</source>
        <translation>已录音%1：%2</translation>
    </message>
</context>
<context>
    <name>RecordingImport</name>
    <message>
        <source>Recording imported.</source>
        <translation>成功导入录音文件！</translation>
    </message>
    <message>
        <source>Recordings|*.wav *.mp3 *.m4a *.aac *.flac *.ogg *.oga *.opus *.amr *.3gp|All files(*.*)|*.*</source>
        <translation>录音文件|*.wav *.mp3 *.m4a *.aac *.flac *.ogg *.oga *.opus *.amr *.3gp|所有文件(*.*)|*.*</translation>
    </message>
    <message>
        <source>Cannot open the recording: no such file: %1</source>
        <translation>打开录音文件失败，文件不存在：%1</translation>
    </message>
    <message>
        <source>Cannot open the recording: no permission to read it: %1</source>
        <translation>打开录音文件失败，没有读取权限：%1</translation>
    </message>
    <message>
        <source>Cannot open the recording: not a regular file: %1</source>
        <translation>打开录音文件失败，不是普通文件：%1</translation>
    </message>
    <message>
        <source>Cannot read the recording: %1 (%2)</source>
        <translation>无法读取录音文件：%1（%2）</translation>
    </message>
    <message>
        <source>Cannot read the recording: %1</source>
        <translation>无法读取录音文件：%1</translation>
    </message>
    <message>
        <source>The recording has no audio: %1</source>
        <translation>录音文件中没有音频：%1</translation>
    </message>
    <message>
        <source>The recording has no audio data: %1</source>
        <translation>录音文件中没有音频数据：%1</translation>
    </message>
    <message>
        <source>The recording is longer than %1 samples (about %3 minutes at %2 kHz), more than an image holds: %4</source>
        <translation>录音超过%1个采样（%2kHz下约%3分钟），音频文件容纳不下：%4</translation>
    </message>
    <message>
        <source>Reading the recording failed; no image written: %1 (%2)</source>
        <translation>读取录音文件失败，未生成输出文件：%1（%2）</translation>
    </message>
    <message>
        <source>Reading the recording failed; no image written: %1</source>
        <translation>读取录音文件失败，未生成输出文件：%1</translation>
    </message>
    <message>
        <source>Cannot load the conversion plug-in; no image written: %1</source>
        <translation>无法加载录音转换组件，未生成输出文件：%1</translation>
    </message>
    <message>
        <source>Conversion interrupted; no image written: %1</source>
        <translation>转换已中断，未生成输出文件：%1</translation>
    </message>
    <message>
        <source>Conversion failed; no image written: %1</source>
        <translation>转换失败，未生成输出文件：%1</translation>
    </message>
    <message>
        <source>The recording is silent from start to end, so nothing can be trimmed; no image written: %1</source>
        <translation>录音从头到尾都是静音，无法裁剪，未生成输出文件：%1</translation>
    </message>
    <message>
        <source>%1: file number %2</source>
        <translation>%1：文件序号%2</translation>
    </message>
    <message>
        <source>File number %1: %2</source>
        <translation>文件序号%1：%2</translation>
    </message>
</context>
<context>
    <name>RecordingRun</name>
    <message>
        <source>File number %1 unchanged: %2</source>
        <translation>文件序号%1未改变：%2</translation>
    </message>
    <message>
        <source>File number %1 unchanged: same name as an earlier recording (%2), not converted: %3</source>
        <translation>文件序号%1未改变：与前面的录音文件同名（%2），未转换：%3</translation>
    </message>
    <message>
        <source>File number %1 unchanged: %2 exists, not replaced</source>
        <translation>文件序号%1未改变：%2 已存在，未替换</translation>
    </message>
    <message>
        <source>File number %1: %2</source>
        <translation>文件序号%1：%2</translation>
    </message>
    <message>
        <source>    %1</source>
        <translation>    %1</translation>
    </message>
    <message>
        <source>%1 failed: %2</source>
        <translation>%1失败：%2</translation>
    </message>
    <message>
        <source>File numbers that already have a file: %1. Replace their files?</source>
        <translation>替换已有的%1个文件吗？</translation>
    </message>
    <message>
        <source>Images of the same names already in the bin folder: %1. Replace them?</source>
        <translation>bin文件夹中已有%1个同名的音频文件，替换吗？</translation>
    </message>
    <message>
        <source>%1 to %2</source>
        <translation>%1至%2</translation>
    </message>
    <message>
        <source>Cancelled: the other recordings (%1) were not converted; file numbers %2 unchanged</source>
        <translation>已取消，其余%1个录音文件未转换，文件序号%2未改变</translation>
    </message>
    <message>
        <source>Recordings imported: %2 of %1, %3 failed, warnings: %4 (under each file)</source>
        <translation>导入%1个录音文件：成功%2个，失败%3个，警告%4条（见各文件下）</translation>
    </message>
    <message>
        <source>Recordings imported: %2 of %1, %3 failed</source>
        <translation>导入%1个录音文件：成功%2个，失败%3个</translation>
    </message>
</context>
<context>
    <name>Sound</name>
    <message>
        <source>Preview failed: no sound output available</source>
        <translation>试听失败：没有可用的声音输出设备</translation>
    </message>
    <message>
        <source>No sound output available</source>
        <translation>没有可用的声音输出设备</translation>
    </message>
    <message>
        <source>Preview failed: no such sound output: %1</source>
        <translation>试听失败：找不到声音输出设备：%1</translation>
    </message>
    <message>
        <source>Preview failed: the sound output does not take 16 kHz mono 16-bit sound: %1</source>
        <translation>试听失败：声音输出设备不支持16kHz单声道16位的声音：%1</translation>
    </message>
    <message>
        <source>Preview failed: cannot open the sound output: %1</source>
        <translation>试听失败：无法打开声音输出设备：%1</translation>
    </message>
    <message>
        <source>Preview interrupted: the sound output failed or stopped responding</source>
        <translation>试听中断：声音输出设备出错或没有响应</translation>
    </message>
    <message>
        <source>Cannot load the sound plug-in: %1</source>
        <translation>无法加载声音组件：%1</translation>
    </message>
    <message>
        <source>Recording failed: no sound input available</source>
        <translation>录音失败：没有可用的声音输入设备</translation>
    </message>
    <message>
        <source>Recording failed: the sound input does not take 16 kHz mono 16-bit sound: %1</source>
        <translation>录音失败：声音输入设备不支持16kHz单声道16位的声音：%1</translation>
    </message>
    <message>
        <source>Recording failed: cannot open the sound input: %1</source>
        <translation>录音失败：无法打开声音输入设备：%1</translation>
    </message>
    <message>
        <source>Recording interrupted: the sound input failed</source>
        <translation>录音中断：声音输入设备出错</translation>
    </message>
</context>
<context>
    <name>WavImport</name>
    <message>
        <source>WAV file imported.</source>
        <translation>成功导入WAV文件！</translation>
    </message>
    <message>
        <source>Cannot open the WAV file: check that it exists and is not in use.</source>
        <translation>打开WAV文件失败，请检查文件是否存在或正被使用！</translation>
    </message>
    <message>
        <source>Not a valid WAV file.</source>
        <translation>不是有效的WAV文件！</translation>
    </message>
    <message>
        <source>Not a PCM WAV file.</source>
        <translation>不是PCM格式的WAV文件！</translation>
    </message>
    <message>
        <source>Not a mono WAV file.</source>
        <translation>不是单声道的WAV文件！</translation>
    </message>
    <message>
        <source>Unsupported sample rate.</source>
        <translation>不支持的采样频率！</translation>
    </message>
    <message>
        <source>The samples are not 16-bit.</source>
        <translation>不是16bit的采样数据！</translation>
    </message>
    <message>
        <source>The audio data must be at least %1 bytes.</source>
        <translation>音频数据不能低于%1个字节！</translation>
    </message>
    <message>
        <source>The audio data must not exceed %1 bytes (about %2 minutes).</source>
        <translation>音频数据不能超过%1个字节（约%2分钟）！</translation>
    </message>
    <message>
        <source>Cannot create the image: check the bin folder and the free disk space.</source>
        <translation>创建输出文件失败，请检查bin子目录或磁盘空间！</translation>
    </message>
    <message>
        <source>Reading the WAV file failed; no image written.</source>
        <translation>读取WAV文件失败，未生成输出文件！</translation>
    </message>
    <message>
        <source>Writing the image failed: check the bin folder and the free disk space.</source>
        <translation>写入输出文件失败，请检查bin子目录或磁盘空间！</translation>
    </message>
    <message>
        <source>Wave Files(*.wav)|*.wav</source>
        <translation>Wave Files(*.wav)|*.wav</translation>
    </message>
</context>
<context>
    <name>Waveform</name>
    <message>
        <source>%1 s</source>
        <translation>%1秒</translation>
    </message>
</context>
</TS>
