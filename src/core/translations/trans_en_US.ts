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
    <message>
        <source>账号数据库无法读取，正在使用内置账号，
账号的更改无法保存</source>
        <translation>The account database cannot be read: the built-in
accounts are in use and account changes cannot be saved</translation>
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
        <source>区域参数保存失败！</source>
        <translation>The region parameters could not be saved!</translation>
    </message>
    <message>
        <source>参数组备份失败！</source>
        <translation>The parameter group could not be backed up!</translation>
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
</context>
</TS>
