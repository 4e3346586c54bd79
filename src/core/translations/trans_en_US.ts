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
</TS>
