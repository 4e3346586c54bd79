<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- English for the Chinese literals that the code passes through tr().
     Keep the English in step with the UI text table (texts 640 to 647 hold
     the splash texts). -->
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>QObject</name>
    <message>
        <source>配置网卡中...</source>
        <translation>In configuring the network card...</translation>
    </message>
    <message>
        <source>等待相机开启...</source>
        <translation>Waiting for the camera to turn on...</translation>
    </message>
    <message>
        <source>相机等待完毕...</source>
        <translation>Camera waiting completed...</translation>
    </message>
    <message>
        <source>加载应用程序...</source>
        <translation>load an application...</translation>
    </message>
    <message>
        <source>不检测此模</source>
        <translation>Don&apos;t Detect</translation>
    </message>
    <message>
        <source>停止检测</source>
        <translation>Stop Detection</translation>
    </message>
    <message>
        <source>内部参数</source>
        <translation>Internal parameters</translation>
    </message>
    <message>
        <source>删除模板</source>
        <translation>Delete template</translation>
    </message>
    <message>
        <source>区域设置</source>
        <translation>Area Settings</translation>
    </message>
    <message>
        <source>厂家权限</source>
        <translation>Manufacturer rights</translation>
    </message>
    <message>
        <source>操作员</source>
        <translation>Operator</translation>
    </message>
    <message>
        <source>操作权限</source>
        <translation>Operation rights</translation>
    </message>
    <message>
        <source>数据导出中</source>
        <translation>Exporting data</translation>
    </message>
    <message>
        <source>未登录</source>
        <translation>Not logged in</translation>
    </message>
    <message>
        <source>添加为模板</source>
        <translation>Add As Temp</translation>
    </message>
    <message>
        <source>特殊功能</source>
        <translation>Special features</translation>
    </message>
    <message>
        <source>管理员</source>
        <translation>Administrator</translation>
    </message>
    <message>
        <source>系统参数</source>
        <translation>System Param</translation>
    </message>
    <message>
        <source>设置权限</source>
        <translation>Setting rights</translation>
    </message>
    <message>
        <source>输入输出</source>
        <translation>Input output</translation>
    </message>
    <message>
        <source>重新取样</source>
        <translation>Resample</translation>
    </message>
    <message>
        <source>颜色斑点</source>
        <translation>Color spot</translation>
    </message>
    <message>
        <source>高级参数</source>
        <translation>Advanced Param</translation>
    </message>
    <message>
        <source>高级权限</source>
        <translation>Advanced rights</translation>
    </message>
</context>
<context>
    <name>MoJuWizard</name>
    <message>
        <source>加载界面中...</source>
        <translation>In the loading interface...</translation>
    </message>
    <message>
        <source>加载记录...</source>
        <translation>Loading data...</translation>
    </message>
    <message>
        <source>右模</source>
        <translation>right mold</translation>
    </message>
    <message>
        <source>左模</source>
        <translation>left mold</translation>
    </message>
    <message>
        <source>成功登出</source>
        <translation> logged out</translation>
    </message>
    <message>
        <source>成功登录</source>
        <translation> logged in</translation>
    </message>
    <message>
        <source>提示：当前为%1状态,无法抓拍%2！</source>
        <translation>Note: the %1 is active, the %2 cannot be captured!</translation>
    </message>
    <message>
        <source>提示：该次检测没有启用！</source>
        <translation>Note: this detection is not enabled!</translation>
    </message>
    <message>
        <source>模式: </source>
        <translation>Mode: </translation>
    </message>
    <message>
        <source>以下模板或忽略点没有保存，检测仍使用磁盘上原有的：</source>
        <translation>These templates or ignore points were not stored; the detection keeps those on the disk:</translation>
    </message>
    <message>
        <source>%1号相机：</source>
        <translation>Camera %1: </translation>
    </message>
</context>
<context>
    <name>DbRecovery</name>
    <message>
        <source>%1 无法恢复：%2
机器不重启，程序继续运行。
请腾出磁盘空间或联系供应商。</source>
        <translation>%1 could not be restored: %2
The machine does not restart; the program goes on.
Free disk space or contact the supplier.</translation>
    </message>
</context>
<context>
    <name>ParameterManager</name>
    <message>
        <source>系统参数文件被其他程序占用，无法读取！
文件可读后继续启动。</source>
        <translation>The parameter file is held by another program and cannot be read!
The start goes on once it can be read.</translation>
    </message>
    <message>
        <source>系统参数文件的上次保存被中断，磁盘只读，无法恢复！
磁盘可写后继续启动。请联系供应商。</source>
        <translation>The last save of the parameter file was cut off, and the disk is read-only: it cannot be put right!
The start goes on once the disk can be written. Please contact the supplier.</translation>
    </message>
    <message>
        <source>系统参数文件无法读取，也未能还原！
请再次还原或联系供应商。</source>
        <translation>The parameter file cannot be read and was not restored!
Restore it again or contact the supplier.</translation>
    </message>
</context>
<context>
    <name>BoardStart</name>
    <message>
        <source>IO板的输出极性未知：读出参数之前不向IO板发送任何指令，IO板保持其自身状态。</source>
        <translation>The IO board&apos;s output polarity is not known: nothing is sent to the IO board until the parameters are read; the board keeps its own state.</translation>
    </message>
    <message>
        <source>合模保持切断，直到读出参数并检测模具。</source>
        <translation>The mould close stays cut until the parameters are read and the mould is checked.</translation>
    </message>
</context>
<context>
    <name>ProductAlarmWarnBox</name>
    <message>
        <source>生产已达设定次数，请确认后复位</source>
        <translation>The set production count has been reached. Please confirm to reset.</translation>
    </message>
</context>
<context>
    <name>EditAutoFocusBox</name>
    <message>
        <source>缩小</source>
        <translation>Smaller</translation>
    </message>
    <message>
        <source>放大</source>
        <translation>Larger</translation>
    </message>
</context>
<context>
    <name>AccountManager</name>
    <message>
        <source>未登录</source>
        <translation>Not logged in</translation>
    </message>
    <message>
        <source>人脸相机通讯失败，现已重新连接</source>
        <translation>The face camera stopped answering and has been reconnected</translation>
    </message>
    <message>
        <source>初级管理员</source>
        <translation>Junior admin</translation>
    </message>
    <message>
        <source>厂家</source>
        <translation>Manufacturer</translation>
    </message>
    <message>
        <source>多次识别失败，是否使用密码登录</source>
        <translation>Recognition failed several times. Log in with the password?</translation>
    </message>
    <message>
        <source>操作员</source>
        <translation>Operator</translation>
    </message>
    <message>
        <source>未识别到人脸</source>
        <translation>No face recognized</translation>
    </message>
    <message>
        <source>未识别到对应的账户</source>
        <translation>No matching account recognized</translation>
    </message>
    <message>
        <source>相机打开失败</source>
        <translation>The camera could not be opened</translation>
    </message>
    <message>
        <source>管理员</source>
        <translation>Administrator</translation>
    </message>
    <message>
        <source>管理员未进行人脸注册，
请管理员先通过密码登录进行注册</source>
        <translation>The administrator has no registered face,
please log in with the password and register it first</translation>
    </message>
    <message>
        <source>识别到多个人脸，多余的人请退出画面</source>
        <translation>Several faces recognized, only one person may stay in the picture</translation>
    </message>
    <message>
        <source>识别到账户（%1）</source>
        <translation>Account recognized (%1)</translation>
    </message>
    <message>
        <source>该账号(%1)没有此操作的权限，
请选择其他账号</source>
        <translation>The account (%1) has no right for this action,
please choose another account</translation>
    </message>
    <message>
        <source>账号数据库无法读取，正在使用内置账号，
账号的更改无法保存</source>
        <translation>The account database cannot be read: the built-in
accounts are in use and account changes cannot be saved</translation>
    </message>
    <message>
        <source>账号数据库无法写入，
账号的更改未保存</source>
        <translation>The account database cannot be written:
the account change was not saved</translation>
    </message>
</context>
<context>
    <name>SaveImageSettingDailog</name>
    <message>
        <source>储存天数</source>
        <translation>Days kept</translation>
    </message>
    <message>
        <source>启用磁盘存储图片记录</source>
        <translation>Copy images to the USB disk</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>MoJuWizard</name>
    <message>
        <source>报警自动解除：启动后的模具检测没有通过，合模保持切断，直到模具再次检测通过</source>
        <translation>Alarm cleared by itself: the mold check after the start did not pass; the mold close stays held until the mold passes a check again</translation>
    </message>
    <message>
        <source>提示：检测已停止，无法抓拍！</source>
        <translation>Note: detection is stopped, no snapshot can be taken!</translation>
    </message>
    <message>
        <source>启动后模具尚未检测，由操作员放行合模</source>
        <translation>Mold not yet checked since the start; mold close released by the operator</translation>
    </message>
    <message>
        <source>合模保持切断：程序启动后模具尚未检测。
开模时（多次检测：机器的下一检测信号）检测模具，OK后允许合模；
不经检测放行：停止检测，再开始检测。</source>
        <translation>Mold close held: the mold has not been checked since the start.
It is checked when the mold opens (multi-detection: at the machine&apos;s next detection signal); an OK permits the close.
To release it unchecked: stop detection, then start it again.</translation>
    </message>
    <message>
        <source>合模保持切断：IO板中断应答后模具尚未检测。
开模时（多次检测：机器的下一检测信号）检测模具，OK后允许合模；
不经检测放行：停止检测，再开始检测。</source>
        <translation>Mold close held: the mold has not been checked since the IO board stopped answering.
It is checked when the mold opens (multi-detection: at the machine&apos;s next detection signal); an OK permits the close.
To release it unchecked: stop detection, then start it again.</translation>
    </message>
    <message>
        <source>合模保持切断：重新启动或关机前已切断合模，模具尚未再次检测。
开模时（多次检测：机器的下一检测信号）检测模具，OK后允许合模；
不经检测放行：停止检测，再开始检测。</source>
        <translation>Mold close held: the close was cut before a restart or power-off that did not come; the mold has not been checked since.
It is checked when the mold opens (multi-detection: at the machine&apos;s next detection signal); an OK permits the close.
To release it unchecked: stop detection, then start it again.</translation>
    </message>
    <message>
        <source>IO板没有应答，已切断合模</source>
        <translation>The IO board does not answer; mold close cut</translation>
    </message>
    <message>
        <source>IO板没有应答，已切断合模！
请检查IO板的电源和连线。
IO板恢复应答后，开模时检测模具，OK后允许合模。</source>
        <translation>The IO board does not answer: the mold close is cut!
Please check the IO board&apos;s power and wiring.
Once it answers again, the mold is checked when it opens; an OK permits the close.</translation>
    </message>
    <message>
        <source>IO板恢复应答</source>
        <translation>The IO board answers again</translation>
    </message>
    <message>
        <source>无法保存%1：%2
程序重新启动后，报警和产量计数将是上次保存时的状态。</source>
        <translation>Cannot store %1: %2
After a restart the alarm and the production count will be as last stored.</translation>
    </message>
    <message>
        <source>计数暂时无法保存到 %1：%2
计数先存在内存中，断电或重启后将丢失。
请腾出磁盘空间。</source>
        <translation>The counts cannot be stored in %1 now: %2
They wait in memory and are lost at a power loss or restart.
Free disk space.</translation>
    </message>
    <message>
        <source>重新启动后恢复的报警没有%1号相机的NG图片，解除时不保存该图片</source>
        <translation>The alarm restored at the start has no NG image of camera %1; its release saves none</translation>
    </message>
    <message>
        <source>存图磁盘已经插入</source>
        <translation>Image storage disk inserted</translation>
    </message>
    <message>
        <source>警告：存图磁盘已拔出或是
接触不良，请确认！</source>
        <translation>Warning: the image storage disk was pulled
or has a bad contact, please check!</translation>
    </message>
    <message>
        <source>存图磁盘已拔出或是接触不良</source>
        <translation>Image storage disk pulled or bad contact</translation>
    </message>
    <message>
        <source>%1号相机的模板文件不完整，
请重新示教该相机的模板！</source>
        <translation>The template files of camera %1 are incomplete,
please teach the camera&apos;s template again!</translation>
    </message>
    <message>
        <source>以下区域超出相机图像，检测为NG，请在区域设置中修改：</source>
        <translation>These areas reach past the camera picture and are judged NG; change them in the area settings:</translation>
    </message>
    <message>
        <source>%1号相机</source>
        <translation>Camera %1</translation>
    </message>
    <message>
        <source>%1号相机（序列号 %2）</source>
        <translation>Camera %1 (serial number %2)</translation>
    </message>
    <message>
        <source>%1启动时没有找到，按相机丢失处理</source>
        <translation>%1 not found at the start: handled as lost</translation>
    </message>
    <message>
        <source>没有保存的相机顺序，找到的相机少于上次运行的%1台，
无法确定各相机的位置：所有相机按丢失处理，检测为NG。
请检查连线后重新启动。</source>
        <translation>No camera order is saved and fewer cameras were found than the %1 of the last run:
no camera&apos;s position is known, every camera is handled as lost and judged NG.
Check the connections and restart.</translation>
    </message>
    <message>
        <source>以下相机启动时没有找到，按相机丢失处理，检测为NG，
请检查连线后重新启动：</source>
        <translation>These cameras were not found at the start; they are handled as lost and judged NG.
Check the connections and restart:</translation>
    </message>
    <message>
        <source>%1号相机重新连接后的图像尺寸为%2×%3，不是%4×%5：
按相机丢失处理，检测为NG。
请接回原来的相机，或重新启动后重新示教该相机。</source>
        <translation>Camera %1 came back with pictures of %2×%3, not %4×%5:
it is handled as lost and judged NG.
Connect the original camera again, or restart and teach the camera again.</translation>
    </message>
    <message>
        <source>操作记录暂时无法保存，先存在内存中。
请腾出磁盘空间：重启或超过%1条后，
未保存的记录将丢失。</source>
        <translation>The operation log cannot be stored now; its records wait in memory.
Free disk space: at a restart, or beyond %1 records,
the records not stored are lost.</translation>
    </message>
    <message>
        <source>操作记录暂时无法保存，先存在内存中。
记录文件或其模板已损坏或缺失，请联系维修人员：
重启或超过%1条后，未保存的记录将丢失。</source>
        <translation>The operation log cannot be stored now; its records wait in memory.
The log file or its template is damaged or missing; call service:
at a restart, or beyond %1 records, the records not stored are lost.</translation>
    </message>
</context>
<context>
    <name>StatisticsWidget</name>
    <message>
        <source>早班: 从</source>
        <translation>Morning: from</translation>
    </message>
    <message>
        <source>晚班: 从</source>
        <translation>Night: from</translation>
    </message>
    <message>
        <source>到</source>
        <translation>to</translation>
    </message>
    <message>
        <source>开始生产统计数据导出
导出进度可在主界面右下角查看</source>
        <translation>The statistics export has started.
Its progress shows at the bottom right of the main screen.</translation>
    </message>
    <message>
        <source>生产统计数据导出失败！</source>
        <translation>The statistics could not be exported!</translation>
    </message>
    <message>
        <source>班次时间未能保存，仍为原来的时间。
%1</source>
        <translation>The shift hours could not be saved and stay as they were.
%1</translation>
    </message>
</context>
<context>
    <name>DateSeletDialog</name>
    <message>
        <source>时间：</source>
        <translation>Time:</translation>
    </message>
    <message>
        <source>自定义</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source>1天</source>
        <translation>1 day</translation>
    </message>
    <message>
        <source>7天</source>
        <translation>7 days</translation>
    </message>
    <message>
        <source>1个月</source>
        <translation>1 month</translation>
    </message>
    <message>
        <source>6个月</source>
        <translation>6 months</translation>
    </message>
    <message>
        <source>1年</source>
        <translation>1 year</translation>
    </message>
    <message>
        <source>开始时间</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>结束时间</source>
        <translation>End</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>ExportResultWorker</name>
    <message>
        <source>生产统计导出中%1%</source>
        <translation>Exporting statistics %1%</translation>
    </message>
</context>
<context>
    <name>WizardParaWidget</name>
    <message>
        <source>NG报警关闭了设置界面，
未确认的设置没有保存！</source>
        <translation>The NG alarm closed the settings panel,
settings not confirmed were not saved!</translation>
    </message>
    <message>
        <source>账号已切换为%1，
之前未确认的设置没有保存！</source>
        <translation>The account changed to %1,
settings not confirmed before were not saved!</translation>
    </message>
    <message>
        <source>账号%1没有设置界面的权限，
设置界面已关闭，未确认的设置没有保存！</source>
        <translation>Account %1 has no right to the settings:
the settings panel closed, settings not confirmed were not saved!</translation>
    </message>
    <message>
        <source>网络异常无法访问</source>
        <translation>Network error, no access</translation>
    </message>
    <message>
        <source>系统时间修改失败</source>
        <translation>The system time could not be changed</translation>
    </message>
    <message>
        <source>系统时间已修改，但未写入硬件时钟，重启或断电后不保留，因此不重新启动</source>
        <translation>The system time was changed, but the hardware clock could not be written: the time would be lost at a restart or power loss, so the panel does not restart</translation>
    </message>
    <message>
        <source>区域参数保存失败！</source>
        <translation>The region parameters could not be saved!</translation>
    </message>
    <message>
        <source>系统参数保存失败！</source>
        <translation>The system parameters could not be saved!</translation>
    </message>
    <message>
        <source>计数无法保存</source>
        <translation>The counters could not be stored</translation>
    </message>
    <message>
        <source>参数组备份失败！</source>
        <translation>The parameter group could not be backed up!</translation>
    </message>
    <message>
        <source>参数组名称不能以“.”或“-”开头，
请重新输入！</source>
        <translation>A parameter group name cannot start
with &quot;.&quot; or &quot;-&quot;, please change it!</translation>
    </message>
    <message>
        <source>参数组名称不能含有“/”、“\”或控制字符，
请重新输入！</source>
        <translation>A parameter group name cannot contain
&quot;/&quot;, &quot;\&quot; or control characters, please change it!</translation>
    </message>
    <message>
        <source>参数组名称太长，
请重新输入！</source>
        <translation>The parameter group name is too long,
please shorten it!</translation>
    </message>
    <message>
        <source>参数组%1已损坏或缺失，
无法还原！</source>
        <translation>The parameter group %1 is damaged or missing
and cannot be restored!</translation>
    </message>
    <message>
        <source>参数组%1还原失败，
当前设置未改变！</source>
        <translation>The parameter group %1 could not be restored,
the current settings are unchanged!</translation>
    </message>
    <message>
        <source>参数组%1删除失败！</source>
        <translation>The parameter group %1 could not be deleted!</translation>
    </message>
    <message>
        <source>出厂设置包缺失，
无法恢复出厂设置！</source>
        <translation>The factory settings package is missing:
the factory settings cannot be restored!</translation>
    </message>
    <message>
        <source>出厂设置包损坏或无法复制，
无法恢复出厂设置！</source>
        <translation>The factory settings package is damaged or could not be copied:
the factory settings cannot be restored!</translation>
    </message>
    <message>
        <source>右模参数同步左模参数</source>
        <translation>Right mold parameters follow the left mold</translation>
    </message>
    <message>
        <source>白平衡</source>
        <translation>White balance</translation>
    </message>
    <message>
        <source>连续采集定时检测</source>
        <translation>Continuous capture, timed detection</translation>
    </message>
    <message>
        <source>启用颜色斑点</source>
        <translation>Enable color spots</translation>
    </message>
    <message>
        <source>成品检测NG时不输出顶针，报警不停机</source>
        <translation>No ejector output on a product NG, alarm without stopping</translation>
    </message>
    <message>
        <source>输入信号复位重检</source>
        <translation>Re-check on input signal reset</translation>
    </message>
    <message>
        <source>禁止警报输出</source>
        <translation>No alarm output</translation>
    </message>
    <message>
        <source>不保存OK图</source>
        <translation>Do not save OK images</translation>
    </message>
    <message>
        <source>存图设置</source>
        <translation>Image saving settings</translation>
    </message>
    <message>
        <source>不保存检测OK图</source>
        <translation>Do not save detection OK images</translation>
    </message>
    <message>
        <source>用户名</source>
        <translation>User name</translation>
    </message>
    <message>
        <source>内部参数</source>
        <translation>Internal parameters</translation>
    </message>
    <message>
        <source>特殊功能</source>
        <translation>Special features</translation>
    </message>
    <message>
        <source>开始数据导出,
导出进度可在主界面右下角查看</source>
        <translation>The data export started,
its progress shows at the bottom right of the main screen</translation>
    </message>
    <message>
        <source>数据导出失败</source>
        <translation>The data export failed</translation>
    </message>
    <message>
        <source>更新包(*.[r,t]ar* *.zip)</source>
        <translation>Update packages (*.[r,t]ar* *.zip)</translation>
    </message>
    <message>
        <source>更新包复制失败</source>
        <translation>The update package could not be copied</translation>
    </message>
    <message>
        <source>正在导出</source>
        <translation>Exporting</translation>
    </message>
    <message>
        <source>选择投影数据文件目录</source>
        <translation>Choose the folder of the projection data</translation>
    </message>
</context>
<context>
    <name>InternalParamWidget</name>
    <message>
        <source>缺陷检测：灵敏度</source>
        <translation>Defect detection: sensitivity</translation>
    </message>
    <message>
        <source>默认值</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>最小值</source>
        <translation>Minimum</translation>
    </message>
    <message>
        <source>最大值</source>
        <translation>Maximum</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>参数设置出错，请重新设置</source>
        <translation>Parameter setting error, please set again</translation>
    </message>
</context>
<context>
    <name>SpecialFeaturesDialog</name>
    <message>
        <source>特殊功能</source>
        <translation>Special features</translation>
    </message>
    <message>
        <source>全部保存为测试图片</source>
        <translation>Save every result as a test picture</translation>
    </message>
    <message>
        <source>启用结果统计</source>
        <translation>Result statistics on</translation>
    </message>
    <message>
        <source>相机掉线优化</source>
        <translation>Camera-loss handling</translation>
    </message>
    <message>
        <source>启用连续复制区域</source>
        <translation>Copy regions repeatedly</translation>
    </message>
    <message>
        <source>启用图像放大缩小</source>
        <translation>Image zoom on</translation>
    </message>
    <message>
        <source>多边形起始点不连接</source>
        <translation>Polygon start point not joined</translation>
    </message>
    <message>
        <source>启用连续画区域</source>
        <translation>Draw regions repeatedly</translation>
    </message>
    <message>
        <source>矩形变换成不规则四边形</source>
        <translation>Rectangle becomes a free quadrilateral</translation>
    </message>
    <message>
        <source>检测信号分离</source>
        <translation>Separate detection signals</translation>
    </message>
    <message>
        <source>一键添加所有相机模板</source>
        <translation>Add templates of all cameras at once</translation>
    </message>
    <message>
        <source>相机单独取样</source>
        <translation>Sample cameras separately</translation>
    </message>
    <message>
        <source>成品模板为NG图</source>
        <translation>Product template from an NG picture</translation>
    </message>
    <message>
        <source>模腔模板为NG图</source>
        <translation>Cavity template from an NG picture</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>NetworkSettingDialog</name>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>是否开启API接口功能</source>
        <translation>Whether to enable the API interface</translation>
    </message>
    <message>
        <source>Ping</source>
        <translation>Ping</translation>
    </message>
    <message>
        <source>%1 无法写入：%2
网络设置未保存，仍使用已保存的设置。</source>
        <translation>%1 could not be written: %2
The network settings were not saved; the saved settings stay in use.</translation>
    </message>
    <message>
        <source>%1 无法写入：%2
网卡设置未保存，网卡脚本未运行。</source>
        <translation>%1 could not be written: %2
The card settings were not saved; the card script was not run.</translation>
    </message>
    <message>
        <source>“%1”不是 IP 地址或主机名，未执行 ping。</source>
        <translation>“%1” is not an IP address or host name; nothing was pinged.</translation>
    </message>
    <message>
        <source>ping %1 无法启动：%2</source>
        <translation>ping %1 could not be started: %2</translation>
    </message>
</context>
<context>
    <name>AccountEditDlg</name>
    <message>
        <source>两次输入的密码不一致，
请确认并重新输入</source>
        <translation>The two passwords differ,
please enter them again</translation>
    </message>
    <message>
        <source>密码不能为空，请输入</source>
        <translation>The password cannot be empty, please enter one</translation>
    </message>
</context>
<context>
    <name>AccountFaceRecognizeDlg</name>
    <message>
        <source>人脸识别</source>
        <translation>Face recognition</translation>
    </message>
    <message>
        <source>使用密码</source>
        <translation>Use password</translation>
    </message>
    <message>
        <source>删除人脸</source>
        <translation>Delete face</translation>
    </message>
    <message>
        <source>开始注册</source>
        <translation>Register</translation>
    </message>
    <message>
        <source>注册中</source>
        <translation>Registering</translation>
    </message>
</context>
<context>
    <name>AccountManagerDlg</name>
    <message>
        <source>人脸信息</source>
        <translation>Face</translation>
    </message>
    <message>
        <source>人脸图片无法保存，人脸数据未存储</source>
        <translation>The face picture could not be saved, the face data was not stored</translation>
    </message>
    <message>
        <source>人脸注册不可用</source>
        <translation>Face registration is not available</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>功能设置</source>
        <translation>Function settings</translation>
    </message>
    <message>
        <source>参数设置</source>
        <translation>Parameter settings</translation>
    </message>
    <message>
        <source>姓名</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>新增账号</source>
        <translation>New account</translation>
    </message>
    <message>
        <source>最后登录时间</source>
        <translation>Last login</translation>
    </message>
    <message>
        <source>未识别到人脸</source>
        <translation>No face recognized</translation>
    </message>
    <message>
        <source>未识别到相机，无法设置</source>
        <translation>No camera found, cannot be set</translation>
    </message>
    <message>
        <source>未识别到相机，请切换登录方式</source>
        <translation>No camera found, please choose another way to log in</translation>
    </message>
    <message>
        <source>权限设置</source>
        <translation>Rights</translation>
    </message>
    <message>
        <source>相机设置</source>
        <translation>Camera settings</translation>
    </message>
    <message>
        <source>确定要删除该账号人脸数据吗？</source>
        <translation>Delete this account&apos;s face data?</translation>
    </message>
    <message>
        <source>确定要删除该账号吗？</source>
        <translation>Delete this account?</translation>
    </message>
    <message>
        <source>编辑账号</source>
        <translation>Edit account</translation>
    </message>
    <message>
        <source>角色</source>
        <translation>Role</translation>
    </message>
    <message>
        <source>账号</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
</context>
<context>
    <name>AccountPassWordDlg</name>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>账号</source>
        <translation>Account</translation>
    </message>
</context>
<context>
    <name>AccountStaticPasswordDlg</name>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
</context>
<context>
    <name>CComp_ProgressDialog</name>
    <message>
        <source>cancel</source>
        <translation>cancel</translation>
    </message>
    <message>
        <source>please wait...</source>
        <translation>please wait...</translation>
    </message>
</context>
<context>
    <name>CameraParamDlg</name>
    <message>
        <source>Gamma</source>
        <translation>Gamma</translation>
    </message>
    <message>
        <source>亮度</source>
        <translation>Brightness</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>增益</source>
        <translation>Gain</translation>
    </message>
    <message>
        <source>清晰度</source>
        <translation>Sharpness</translation>
    </message>
    <message>
        <source>相机设置</source>
        <translation>Camera settings</translation>
    </message>
    <message>
        <source>真实度</source>
        <translation>Fidelity</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CameraManager</name>
    <message>
        <source>%1 中的相机顺序有误：相机 %2 被列在两个位置，
此顺序不使用。请检查相机连接，
并重新设置相机顺序。</source>
        <translation>The camera order in %1 is wrong: camera %2 is listed at two positions,
so this order is not used. Check the camera connections
and set the camera order again.</translation>
    </message>
    <message>
        <source>%1 无法保存：%2
相机顺序未改变。</source>
        <translation>%1 cannot be stored: %2
The camera order is unchanged.</translation>
    </message>
</context>
<context>
    <name>CammerWidget</name>
    <message>
        <source>%1图片数 %2 / %3</source>
        <translation>%1 images %2 / %3</translation>
    </message>
    <message>
        <source>+1</source>
        <translation>+1</translation>
    </message>
    <message>
        <source>+10</source>
        <translation>+10</translation>
    </message>
    <message>
        <source>-1</source>
        <translation>-1</translation>
    </message>
    <message>
        <source>-10</source>
        <translation>-10</translation>
    </message>
    <message>
        <source>N%1</source>
        <translation>N%1</translation>
    </message>
    <message>
        <source>X +1</source>
        <translation>X +1</translation>
    </message>
    <message>
        <source>X -1</source>
        <translation>X -1</translation>
    </message>
    <message>
        <source>Y +1</source>
        <translation>Y +1</translation>
    </message>
    <message>
        <source>Y -1</source>
        <translation>Y -1</translation>
    </message>
    <message>
        <source>双击结束</source>
        <translation>Double-tap to end</translation>
    </message>
    <message>
        <source>同步参数</source>
        <translation>Sync params</translation>
    </message>
    <message>
        <source>微调</source>
        <translation>Fine-tune</translation>
    </message>
    <message>
        <source>红色最大</source>
        <translation>Red max</translation>
    </message>
    <message>
        <source>红色最小</source>
        <translation>Red min</translation>
    </message>
    <message>
        <source>绿色最大</source>
        <translation>Green max</translation>
    </message>
    <message>
        <source>绿色最小</source>
        <translation>Green min</translation>
    </message>
    <message>
        <source>蓝色最大</source>
        <translation>Blue max</translation>
    </message>
    <message>
        <source>蓝色最小</source>
        <translation>Blue min</translation>
    </message>
    <message>
        <source>隐藏</source>
        <translation>Hide</translation>
    </message>
    <message>
        <source>面积最大</source>
        <translation>Area max</translation>
    </message>
    <message>
        <source>面积最小</source>
        <translation>Area min</translation>
    </message>
    <message>
        <source>颜色：</source>
        <translation>Color: </translation>
    </message>
</context>
<context>
    <name>DrawROIWidget</name>
    <message>
        <source>NG报警重置了区域编辑，
区域的修改没有保存！</source>
        <translation>The NG alarm reset the region editor,
the region changes were not saved!</translation>
    </message>
    <message>
        <source>账号已切换为%1，
之前未保存的区域修改没有保存！</source>
        <translation>The account changed to %1,
the region changes made before were not saved!</translation>
    </message>
    <message>
        <source>%1号相机的区域参数保存失败！</source>
        <translation>The region parameters of camera %1 could not be saved!</translation>
    </message>
    <message>
        <source>%1号相机的模板保存失败！</source>
        <translation>The template of camera %1 could not be saved!</translation>
    </message>
    <message>
        <source>%1号相机没有可添加的NG图片！</source>
        <translation>Camera %1 has no NG picture to add!</translation>
    </message>
    <message>
        <source>%1号相机的模板删除失败！</source>
        <translation>The template of camera %1 could not be deleted!</translation>
    </message>
    <message>
        <source>%1号相机的忽略点保存失败！</source>
        <translation>The ignore points of camera %1 could not be saved!</translation>
    </message>
</context>
<context>
    <name>FeatureParamDlg</name>
    <message>
        <source>不检测此模密码保护</source>
        <translation>Password for &quot;Don&apos;t detect&quot;</translation>
    </message>
    <message>
        <source>停止检测密码保护</source>
        <translation>Password for stopping detection</translation>
    </message>
    <message>
        <source>参数设置错误，需要人脸
识别与密码至少选择一种</source>
        <translation>Wrong settings: choose face recognition,
the password or both</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>启用人脸识别</source>
        <translation>Face recognition on</translation>
    </message>
    <message>
        <source>启用密码</source>
        <translation>Password on</translation>
    </message>
    <message>
        <source>添加为模板密码保护</source>
        <translation>Password for adding as template</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>IndexButton</name>
    <message>
        <source>修改密码</source>
        <translation>Change PWD</translation>
    </message>
    <message>
        <source>切换账号</source>
        <translation>Switch account</translation>
    </message>
    <message>
        <source>抓拍</source>
        <translation>Snapshot</translation>
    </message>
    <message>
        <source>未登录</source>
        <translation>Not logged in</translation>
    </message>
    <message>
        <source>登出账号</source>
        <translation>Log out</translation>
    </message>
    <message>
        <source>账号管理</source>
        <translation>Accounts</translation>
    </message>
</context>
<context>
    <name>LoginSelectDlg</name>
    <message>
        <source>人脸</source>
        <translation>Face</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>请验证人脸或输入密码登录</source>
        <translation>Log in by face or with the password</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
</context>
<context>
    <name>ModifyAccountDlg</name>
    <message>
        <source>不修改请留空</source>
        <translation>Leave empty to keep</translation>
    </message>
    <message>
        <source>姓名</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>新密码</source>
        <translation>New password</translation>
    </message>
    <message>
        <source>确认密码</source>
        <translation>Confirm password</translation>
    </message>
</context>
<context>
    <name>ModifyPasswordDlg</name>
    <message>
        <source>原密码</source>
        <translation>Old password</translation>
    </message>
    <message>
        <source>原密码错误，请重新输入</source>
        <translation>The old password is wrong, please enter it again</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>确认密码</source>
        <translation>Confirm password</translation>
    </message>
    <message>
        <source>请输入原密码！</source>
        <translation>Please enter the old password!</translation>
    </message>
    <message>
        <source>请输入密码！</source>
        <translation>Please enter the password!</translation>
    </message>
</context>
<context>
    <name>Network_CardItem_SetDia</name>
    <message>
        <source>cancel</source>
        <translation>cancel</translation>
    </message>
</context>
<context>
    <name>NewAccountDlg</name>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>确认密码</source>
        <translation>Confirm password</translation>
    </message>
    <message>
        <source>该账号已经存在，请重新输入</source>
        <translation>This account exists already, please enter another</translation>
    </message>
    <message>
        <source>请输入密码！</source>
        <translation>Please enter the password!</translation>
    </message>
    <message>
        <source>请输入账号名称！</source>
        <translation>Please enter the account name!</translation>
    </message>
    <message>
        <source>账号</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>账号不能为空，请输入</source>
        <translation>The account cannot be empty, please enter one</translation>
    </message>
    <message>
        <source>账号名称无效：不能包含“/”、“\”或控制字符，
也不能以“.”开头</source>
        <translation>Invalid account name: no &quot;/&quot;, &quot;\&quot; or control characters,
and no &quot;.&quot; at the start</translation>
    </message>
</context>
<context>
    <name>PermissionSettingDlg</name>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>权限设置--%1</source>
        <translation>Rights--%1</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>QWidget</name>
    <message>
        <source>结束区域复制</source>
        <translation>End copy</translation>
    </message>
    <message>
        <source>结束手势区域</source>
        <translation>End gesture</translation>
    </message>
    <message>
        <source>结束画圆形</source>
        <translation>End circle</translation>
    </message>
    <message>
        <source>结束画四边形</source>
        <translation>End quadrilateral</translation>
    </message>
    <message>
        <source>颜色斑点</source>
        <translation>Color spot</translation>
    </message>
</context>
<context>
    <name>Slider</name>
    <message>
        <source>+ 1</source>
        <translation>+ 1</translation>
    </message>
    <message>
        <source>- 1</source>
        <translation>- 1</translation>
    </message>
</context>
<context>
    <name>ValueParamDlg</name>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>秒</source>
        <translation>s</translation>
    </message>
    <message>
        <source>自动登出</source>
        <translation>Auto logout</translation>
    </message>
</context>
</TS>
