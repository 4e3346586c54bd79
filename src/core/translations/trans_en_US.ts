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
</context>
</TS>
