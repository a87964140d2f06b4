<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>NetTexts</name>
    <message>
        <source>连接被拒绝</source>
        <translation>connection refused</translation>
    </message>
    <message>
        <source>找不到主机</source>
        <translation>host not found</translation>
    </message>
    <message>
        <source>连接超时</source>
        <translation>connection timed out</translation>
    </message>
    <message>
        <source>网络不可达</source>
        <translation>network unreachable</translation>
    </message>
    <message>
        <source>网络连接失败!</source>
        <translation>Network connection failed!</translation>
    </message>
    <message>
        <source>网络连接已断开!</source>
        <translation>Network connection lost!</translation>
    </message>
    <message>
        <source>网络端口不使用此设置</source>
        <translation>Not used by a network port</translation>
    </message>
</context>
<context>
    <name>kvt::AnalogOutputsUnit</name>
    <message>
        <source>通道选择</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>AD值：0~4000/电压电流值可带小数点</source>
        <translation>AD value: 0 to 4000; a voltage or current may have decimals</translation>
    </message>
    <message>
        <source>设置值</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>设置输入源</source>
        <translation>Set source</translation>
    </message>
    <message>
        <source>DAC上限设置</source>
        <translation>Set DAC max</translation>
    </message>
    <message>
        <source>DAC下限设置</source>
        <translation>Set DAC min</translation>
    </message>
</context>
<context>
    <name>kvt::CommSettingsUnit</name>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>不支持43000 56000</source>
        <translation>43000 and 56000 not supported</translation>
    </message>
    <message>
        <source>PC端不支持1.5，可使用2.0停止位测试</source>
        <translation>The PC does not support 1.5; test with 2.0 stop bits</translation>
    </message>
    <message>
        <source>硬件随机编号</source>
        <translation>Hardware random ID</translation>
    </message>
    <message>
        <source>重启模块</source>
        <translation>Restart</translation>
    </message>
</context>
<context>
    <name>kvt::ConfigLoadDialog</name>
    <message>
        <source>载入配置</source>
        <translation>Load configuration</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>模块中的值</source>
        <translation>Value in module</translation>
    </message>
    <message>
        <source>文件中的值</source>
        <translation>Value in file</translation>
    </message>
    <message>
        <source>包括通讯参数</source>
        <translation>Include line settings</translation>
    </message>
    <message>
        <source>包括站地址</source>
        <translation>Include station address</translation>
    </message>
    <message>
        <source>写入</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>kvt::ConfigTransfer</name>
    <message>
        <source>保存配置...</source>
        <translation>Save configuration...</translation>
    </message>
    <message>
        <source>载入配置...</source>
        <translation>Load configuration...</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>载入配置</source>
        <translation>Load configuration</translation>
    </message>
    <message>
        <source>配置文件错误</source>
        <translation>Configuration file error</translation>
    </message>
    <message>
        <source>正在读取配置 (%1/%2)</source>
        <translation>Reading configuration (%1/%2)</translation>
    </message>
    <message>
        <source>读取失败: %1 无应答</source>
        <translation>Read failed: %1 no reply</translation>
    </message>
    <message>
        <source>保存配置</source>
        <translation>Save configuration</translation>
    </message>
    <message>
        <source>保存失败!</source>
        <translation>Save failed!</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>正在写入配置 (%1/%2)</source>
        <translation>Writing configuration (%1/%2)</translation>
    </message>
    <message>
        <source>写入失败: %1 无应答,已写入 %2 项</source>
        <translation>Write failed: %1 no reply, %2 values written</translation>
    </message>
    <message>
        <source>写入完成,%1 项已核对</source>
        <translation>Write complete, %1 values verified</translation>
    </message>
    <message>
        <source>以下各项读回的值不同:</source>
        <translation>These values read back differently:</translation>
    </message>
    <message>
        <source>正在核对 (%1/%2)</source>
        <translation>Verifying (%1/%2)</translation>
    </message>
    <message>
        <source>%1: 文件 %2, 模块 %3</source>
        <translation>%1: file %2, module %3</translation>
    </message>
</context>
<context>
    <name>kvt::DetectController</name>
    <message>
        <source>未找到模块!</source>
        <translation>No module found!</translation>
    </message>
    <message>
        <source>请检查接线、电源和波特率,自动查找时只接一个模块</source>
        <translation>Check the wiring, power and baud rate; connect only one module while detecting</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>开始检测: %1, 地址 = %2</source>
        <translation>Trying: %1, station = %2</translation>
    </message>
</context>
<context>
    <name>kvt::FileWrite</name>
    <message>
        <source>文件夹不存在</source>
        <translation>Folder does not exist</translation>
    </message>
    <message>
        <source>没有写入权限</source>
        <translation>No write permission</translation>
    </message>
    <message>
        <source>磁盘已满</source>
        <translation>Disk full</translation>
    </message>
    <message>
        <source>只读文件系统</source>
        <translation>Read-only file system</translation>
    </message>
</context>
<context>
    <name>kvt::InputChannelsUnit</name>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>RTD模式输入值为温度的100倍，电流电压输入为整数，设置范围为(-1000~+1000)</source>
        <translation>RTD inputs: 100 times the temperature; current and voltage inputs: a whole number; range -1000 to +1000</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>上限设置</source>
        <translation>Set max</translation>
    </message>
    <message>
        <source>上限读取</source>
        <translation>Read max</translation>
    </message>
    <message>
        <source>下限设置</source>
        <translation>Set min</translation>
    </message>
    <message>
        <source>下限读取</source>
        <translation>Read min</translation>
    </message>
</context>
<context>
    <name>kvt::ListenMonitor</name>
    <message>
        <source>监听: </source>
        <translation>Listen: </translation>
    </message>
    <message>
        <source>请求</source>
        <translation>request</translation>
    </message>
    <message>
        <source>应答</source>
        <translation>reply</translation>
    </message>
    <message>
        <source>无应答</source>
        <translation>No reply</translation>
    </message>
</context>
<context>
    <name>kvt::LiveReadingsUnit</name>
    <message>
        <source>实时温度</source>
        <translation>Live temperature</translation>
    </message>
    <message>
        <source>CH1读取</source>
        <translation>Read CH1</translation>
    </message>
    <message>
        <source>CH2读取</source>
        <translation>Read CH2</translation>
    </message>
    <message>
        <source>读取全部</source>
        <translation>Read both</translation>
    </message>
    <message>
        <source>32位</source>
        <translation>32bit</translation>
    </message>
    <message>
        <source>0.01度</source>
        <translation>0.01°</translation>
    </message>
</context>
<context>
    <name>kvt::LoggingClockUnit</name>
    <message>
        <source>同步设备时间</source>
        <translation>Sync clock</translation>
    </message>
    <message>
        <source>记录开</source>
        <translation>Log on</translation>
    </message>
    <message>
        <source>记录关</source>
        <translation>Log off</translation>
    </message>
    <message>
        <source>记录间隔设置</source>
        <translation>Set interval</translation>
    </message>
    <message>
        <source>时间单位为秒（1~65535）</source>
        <translation>In seconds (1 to 65535)</translation>
    </message>
    <message>
        <source>记录间隔读取</source>
        <translation>Read interval</translation>
    </message>
    <message>
        <source>读取设备时间</source>
        <translation>Read clock</translation>
    </message>
    <message>
        <source>设备当前时间</source>
        <translation>The module&apos;s current time</translation>
    </message>
    <message>
        <source>读取当前记录位置</source>
        <translation>Read record position</translation>
    </message>
    <message>
        <source>设置日期</source>
        <translation>Set date</translation>
    </message>
    <message>
        <source>现在时间</source>
        <translation>Now</translation>
    </message>
    <message>
        <source>读取位置</source>
        <translation>Read pos.</translation>
    </message>
</context>
<context>
    <name>kvt::MonitorMenu</name>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>保存...</source>
        <translation>Save...</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>显示时间</source>
        <translation>Show time</translation>
    </message>
    <message>
        <source>显示解码</source>
        <translation>Show decoded</translation>
    </message>
    <message>
        <source>显示回显</source>
        <translation>Show echo</translation>
    </message>
    <message>
        <source>保存通讯记录</source>
        <translation>Save traffic log</translation>
    </message>
    <message>
        <source>保存失败!
</source>
        <translation>Save failed!
</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
</context>
<context>
    <name>kvt::NetPortDialog</name>
    <message>
        <source>网络端口</source>
        <translation>Network port</translation>
    </message>
    <message>
        <source>测试</source>
        <translation>Test</translation>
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
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>协议</source>
        <translation>Protocol</translation>
    </message>
    <message>
        <source>该网络端口已存在</source>
        <translation>This network port already exists</translation>
    </message>
</context>
<context>
    <name>kvt::NetPortTester</name>
    <message>
        <source>连接成功,无应答</source>
        <translation>Connected, no reply</translation>
    </message>
    <message>
        <source>连接成功,模块已应答</source>
        <translation>Connected, the module answered</translation>
    </message>
</context>
<context>
    <name>kvt::PortList</name>
    <message>
        <source>没有权限</source>
        <translation>no permission</translation>
    </message>
    <message>
        <source>被其他程序占用</source>
        <translation>in use by another program</translation>
    </message>
</context>
<context>
    <name>kvt::PortPanelMenu</name>
    <message>
        <source>刷新串口列表</source>
        <translation>Refresh port list</translation>
    </message>
    <message>
        <source>自动查找</source>
        <translation>Detect module</translation>
    </message>
    <message>
        <source>监听模式...</source>
        <translation>Listen mode...</translation>
    </message>
    <message>
        <source>停止监听</source>
        <translation>Stop listening</translation>
    </message>
</context>
<context>
    <name>kvt::TrafficAutosave</name>
    <message>
        <source>自动保存通讯记录</source>
        <translation>Auto-save traffic log</translation>
    </message>
    <message>
        <source>记录文件写入失败!</source>
        <translation>Writing the record file failed!</translation>
    </message>
</context>
<context>
    <name>kvt::cTransaction</name>
    <message>
        <source>发送: </source>
        <translation>Sent: </translation>
    </message>
    <message>
        <source>无应答</source>
        <translation>No reply</translation>
    </message>
    <message>
        <source>丢弃: </source>
        <translation>Discarded: </translation>
    </message>
    <message>
        <source> …(共 %1 字节)</source>
        <translation> …(%1 bytes in all)</translation>
    </message>
    <message>
        <source>接收(校验错误): </source>
        <translation>Received (CRC error): </translation>
    </message>
    <message>
        <source>接收: </source>
        <translation>Received: </translation>
    </message>
    <message>
        <source>适配器回显: 已自动处理</source>
        <translation>Adapter echo: handled automatically</translation>
    </message>
    <message>
        <source>回显与发送不符(总线冲突?)</source>
        <translation>Echo differs from the request (bus collision?)</translation>
    </message>
    <message>
        <source>回显: </source>
        <translation>Echo: </translation>
    </message>
    <message>
        <source>解码: </source>
        <translation>Decoded: </translation>
    </message>
    <message>
        <source>监听模式下不能发送</source>
        <translation>Nothing can be sent in listen mode</translation>
    </message>
</context>
<context>
    <name>kvt::config</name>
    <message>
        <source>不是有效的JSON文件(第%1行,第%2列)</source>
        <translation>Not a valid JSON file (line %1, column %2)</translation>
    </message>
    <message>
        <source>不是有效的JSON文件(第1行,第1列)</source>
        <translation>Not a valid JSON file (line 1, column 1)</translation>
    </message>
    <message>
        <source>缺少此项</source>
        <translation>Missing</translation>
    </message>
    <message>
        <source>类型不对,应为文本</source>
        <translation>Wrong type, should be text</translation>
    </message>
    <message>
        <source>类型不对,应为数字</source>
        <translation>Wrong type, should be a number</translation>
    </message>
    <message>
        <source>未知的项</source>
        <translation>Unknown key</translation>
    </message>
</context>
<context>
    <name>kvt::frmMain</name>
    <message>
        <source>本软件不支持该波特率!</source>
        <translation>This baud rate is not supported!</translation>
    </message>
    <message>
        <source>串口不存在!</source>
        <translation>The serial port does not exist!</translation>
    </message>
    <message>
        <source>串口被占用!</source>
        <translation>The serial port is in use!</translation>
    </message>
    <message>
        <source>没有权限打开串口!<byte value="xd"/>
请将用户加入 dialout 组后重新登录</source>
        <translation>No permission to open the serial port!<byte value="xd"/>
Add the user to the dialout group and log in again</translation>
    </message>
    <message>
        <source>没有权限打开串口!</source>
        <translation>No permission to open the serial port!</translation>
    </message>
    <message>
        <source>串口打开失败!</source>
        <translation>Opening the serial port failed!</translation>
    </message>
    <message>
        <source>KVT-4410调试软件</source>
        <translation>KVT-4410 Configuration Tool</translation>
    </message>
    <message>
        <source>通迅口</source>
        <translation>Serial port</translation>
    </message>
    <message>
        <source>不支持43000</source>
        <translation>43000 not supported</translation>
    </message>
    <message>
        <source>不支持1.5位</source>
        <translation>1.5 stop bits not supported</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>自动查找</source>
        <translation>Detect module</translation>
    </message>
    <message>
        <source>请先关闭串口</source>
        <translation>Close the port first</translation>
    </message>
    <message>
        <source>通道选择</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>先选择再操作</source>
        <translation>Choose before operating</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>需要配置的设备的站地址</source>
        <translation>Station address of the module to configure</translation>
    </message>
    <message>
        <source>站地址设置</source>
        <translation>Station address</translation>
    </message>
    <message>
        <source>满量程偏移值设置</source>
        <translation>Full-scale offset</translation>
    </message>
    <message>
        <source>物理量设置</source>
        <translation>Physical range</translation>
    </message>
    <message>
        <source>数据更新速率</source>
        <translation>Update rate</translation>
    </message>
    <message>
        <source>输入类型</source>
        <translation>Input type</translation>
    </message>
    <message>
        <source>停止位</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <source>校验</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>模拟量输出设置</source>
        <translation>Analog outputs</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>实时AD值(0.1)</source>
        <translation>Live AD values (0.1)</translation>
    </message>
    <message>
        <source>数据位置查找（年月日时分秒）</source>
        <translation>Find record position (YY MM DD hh mm ss)</translation>
    </message>
    <message>
        <source>记录功能</source>
        <translation>Data logging</translation>
    </message>
    <message>
        <source>实时温度/物理量(0.1)</source>
        <translation>Live temperatures (0.1)</translation>
    </message>
    <message>
        <source>本软件不支持43000波特率<byte value="xd"/>
自动查找功能只能接一个设备<byte value="xd"/>
</source>
        <translation>The baud rate 43000 is not supported<byte value="xd"/>
Connect only one module for detection<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>关于...</source>
        <translation>About...</translation>
    </message>
    <message>
        <source>未发现串口!</source>
        <translation>No serial port found!</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>KVT-4410 调试软件</source>
        <translation>KVT-4410 Configuration Tool</translation>
    </message>
    <message>
        <source>许可证: %1</source>
        <translation>Licence: %1</translation>
    </message>
    <message>
        <source>设置文件: %1</source>
        <translation>Settings file: %1</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>KVT-4410 调试软件 </source>
        <translation>KVT-4410 Configuration Tool </translation>
    </message>
    <message>
        <source>语言 / Language</source>
        <translation>语言 / Language</translation>
    </message>
    <message>
        <source>(重新启动后生效 / takes effect after restart)</source>
        <translation>(重新启动后生效 / takes effect after restart)</translation>
    </message>
    <message>
        <source>端口表错误: </source>
        <translation>Port table error: </translation>
    </message>
    <message>
        <source>网络端口...</source>
        <translation>Network port...</translation>
    </message>
    <message>
        <source>删除网络端口</source>
        <translation>Remove network port</translation>
    </message>
</context>
<context>
    <name>kvt::frmSplash</name>
    <message>
        <source>两通道温度变送模块</source>
        <translation>Two-channel temperature transmitter</translation>
    </message>
    <message>
        <source>Modbus RTU · 调试软件</source>
        <translation>Modbus RTU · configuration tool</translation>
    </message>
    <message>
        <source>版权信息</source>
        <translation>Copyright</translation>
    </message>
    <message>
        <source>KVT-4410温度变送模块调试软件 Quorvane</source>
        <translation>KVT-4410 temperature transmitter tool Quorvane</translation>
    </message>
</context>
<context>
    <name>kvt::texts</name>
    <message>
        <source>设定值</source>
        <translation>Fixed</translation>
    </message>
    <message>
        <source>电压/电流值</source>
        <translation>Volts/mA</translation>
    </message>
    <message>
        <source>AD值</source>
        <translation>AD value</translation>
    </message>
    <message>
        <source>不支持</source>
        <translation>n/a</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>年</source>
        <translation>/</translation>
    </message>
    <message>
        <source>月</source>
        <translation>/</translation>
    </message>
    <message>
        <source>日</source>
        <translation> </translation>
    </message>
    <message>
        <source>时</source>
        <translation>h</translation>
    </message>
    <message>
        <source>分</source>
        <translation>m</translation>
    </message>
    <message>
        <source>秒</source>
        <translation>s</translation>
    </message>
    <message>
        <source>串口未打开!</source>
        <translation>The serial port is not open!</translation>
    </message>
    <message>
        <source>串口已断开!</source>
        <translation>The serial port was disconnected!</translation>
    </message>
    <message>
        <source>请先选择<byte value="xd"/>
</source>
        <translation>Choose first<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>站地址错误</source>
        <translation>Invalid station address</translation>
    </message>
    <message>
        <source>数值无效或超出范围!</source>
        <translation>Invalid or out-of-range value!</translation>
    </message>
    <message>
        <source>收到: </source>
        <translation>Received: </translation>
    </message>
    <message>
        <source>检测完成!</source>
        <translation>Detection finished!</translation>
    </message>
    <message>
        <source>开始检测: COM-%1, 波特率 = %2</source>
        <translation>Trying: COM-%1, baud rate = %2</translation>
    </message>
    <message>
        <source>完成检测: COM-%1, 波特率 = %2, %3</source>
        <translation>Tried: COM-%1, baud rate = %2, %3</translation>
    </message>
    <message>
        <source>通讯正常</source>
        <translation>answered</translation>
    </message>
    <message>
        <source>通讯超时</source>
        <translation>no reply</translation>
    </message>
</context>
<context>
    <name>kvt::trend::TrendLauncher</name>
    <message>
        <source>实时曲线...</source>
        <translation>Live trend...</translation>
    </message>
    <message>
        <source>串口已关闭,轮询已停止</source>
        <translation>Port closed, polling stopped</translation>
    </message>
    <message>
        <source>发现未完成的曲线记录:%1
是否载入?</source>
        <translation>An unfinished trend record was found: %1
Load it?</translation>
    </message>
    <message>
        <source>恢复记录</source>
        <translation>Recover record</translation>
    </message>
</context>
<context>
    <name>kvt::trend::TrendPoller</name>
    <message>
        <source>串口已关闭,轮询已停止</source>
        <translation>Port closed, polling stopped</translation>
    </message>
</context>
<context>
    <name>kvt::trend::TrendWindow</name>
    <message>
        <source>最新</source>
        <translation>Latest</translation>
    </message>
    <message>
        <source>最小</source>
        <translation>Min</translation>
    </message>
    <message>
        <source>最大</source>
        <translation>Max</translation>
    </message>
    <message>
        <source>平均</source>
        <translation>Mean</translation>
    </message>
    <message>
        <source>故障次数</source>
        <translation>Faults</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>实时曲线</source>
        <translation>Live trend</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>周期(ms)</source>
        <translation>Period (ms)</translation>
    </message>
    <message>
        <source>1分钟</source>
        <translation>1 min</translation>
    </message>
    <message>
        <source>10分钟</source>
        <translation>10 min</translation>
    </message>
    <message>
        <source>1小时</source>
        <translation>1 hour</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>同一坐标</source>
        <translation>Same axis</translation>
    </message>
    <message>
        <source>复位</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>记录到监视窗口</source>
        <translation>Log to monitor</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>导出CSV...</source>
        <translation>Export CSV...</translation>
    </message>
    <message>
        <source>保存图片...</source>
        <translation>Save image...</translation>
    </message>
    <message>
        <source>跳过轮询</source>
        <translation>Skipped polls</translation>
    </message>
    <message>
        <source>无应答次数</source>
        <translation>No replies</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>记录已满,最早的数据已丢弃</source>
        <translation>Record full, the oldest samples were dropped</translation>
    </message>
    <message>
        <source>%1 (错误)</source>
        <translation>%1 (error)</translation>
    </message>
    <message>
        <source>%1 (℃)</source>
        <translation>%1 (℃)</translation>
    </message>
    <message>
        <source>KVT-4410 实时曲线  端口 %1  地址 %2</source>
        <translation>KVT-4410 live trend  port %1  station %2</translation>
    </message>
    <message>
        <source>确定清除全部记录?</source>
        <translation>Clear the whole record?</translation>
    </message>
    <message>
        <source>导出CSV</source>
        <translation>Export CSV</translation>
    </message>
    <message>
        <source>导出失败!</source>
        <translation>Export failed!</translation>
    </message>
    <message>
        <source>保存图片</source>
        <translation>Save image</translation>
    </message>
    <message>
        <source>保存失败!</source>
        <translation>Save failed!</translation>
    </message>
    <message>
        <source>有未导出的数据,确定关闭?</source>
        <translation>Some data has not been exported. Close anyway?</translation>
    </message>
    <message>
        <source>记录到文件</source>
        <translation>Record to file</translation>
    </message>
    <message>
        <source>文件...</source>
        <translation>File...</translation>
    </message>
    <message>
        <source>每小时新文件</source>
        <translation>New file hourly</translation>
    </message>
    <message>
        <source>记录文件写入失败!</source>
        <translation>Writing the record file failed!</translation>
    </message>
</context>
<context>
    <name>kvt::ui</name>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Read</translation>
    </message>
</context>
<context>
    <name>rows</name>
    <message>
        <source>输出值</source>
        <translation>output value</translation>
    </message>
    <message>
        <source>输入源</source>
        <translation>input source</translation>
    </message>
    <message>
        <source>DAC上限</source>
        <translation>DAC max</translation>
    </message>
    <message>
        <source>DAC下限</source>
        <translation>DAC min</translation>
    </message>
    <message>
        <source>站地址</source>
        <translation>station address</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>baud rate</translation>
    </message>
    <message>
        <source>校验</source>
        <translation>parity</translation>
    </message>
    <message>
        <source>停止位</source>
        <translation>stop bits</translation>
    </message>
    <message>
        <source>输入类型</source>
        <translation>input type</translation>
    </message>
    <message>
        <source>数据更新速率</source>
        <translation>update rate</translation>
    </message>
    <message>
        <source>满量程偏移值</source>
        <translation>full-scale offset</translation>
    </message>
    <message>
        <source>上限</source>
        <translation>upper limit</translation>
    </message>
    <message>
        <source>下限</source>
        <translation>lower limit</translation>
    </message>
    <message>
        <source>记录间隔</source>
        <translation>logging interval</translation>
    </message>
    <message>
        <source>当前记录位置</source>
        <translation>record position</translation>
    </message>
    <message>
        <source>设备时间</source>
        <translation>clock</translation>
    </message>
</context>
<context>
    <name>traffic</name>
    <message>
        <source>读</source>
        <translation>read</translation>
    </message>
    <message>
        <source>写</source>
        <translation>write</translation>
    </message>
    <message>
        <source> (未知寄存器)</source>
        <translation> (unknown register)</translation>
    </message>
    <message>
        <source>温度/物理量</source>
        <translation>temperature</translation>
    </message>
    <message>
        <source>AD值</source>
        <translation>AD value</translation>
    </message>
    <message>
        <source>查找位置</source>
        <translation>lookup position</translation>
    </message>
    <message>
        <source>代码 </source>
        <translation>code </translation>
    </message>
    <message>
        <source>记录功能</source>
        <translation>Data logging</translation>
    </message>
    <message>
        <source>开</source>
        <translation>on</translation>
    </message>
    <message>
        <source>关</source>
        <translation>off</translation>
    </message>
    <message>
        <source>重启模块</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>查找时间</source>
        <translation>lookup time</translation>
    </message>
    <message>
        <source>非法功能码</source>
        <translation>illegal function</translation>
    </message>
    <message>
        <source>非法数据地址</source>
        <translation>illegal data address</translation>
    </message>
    <message>
        <source>非法数据值</source>
        <translation>illegal data value</translation>
    </message>
    <message>
        <source>从站设备故障</source>
        <translation>slave device failure</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>acknowledge</translation>
    </message>
    <message>
        <source>从站设备忙</source>
        <translation>slave device busy</translation>
    </message>
    <message>
        <source>存储奇偶校验错误</source>
        <translation>memory parity error</translation>
    </message>
    <message>
        <source>网关路径不可用</source>
        <translation>gateway path unavailable</translation>
    </message>
    <message>
        <source>网关目标设备无响应</source>
        <translation>gateway target device failed to respond</translation>
    </message>
    <message>
        <source>异常 </source>
        <translation>exception </translation>
    </message>
</context>
</TS>
