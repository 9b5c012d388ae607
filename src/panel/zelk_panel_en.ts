<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja_JP">
<context>
    <name>PanelText</name>
    <message>
        <source>範囲外</source>
        <translation>Overflow</translation>
    </message>
    <message>
        <source>原点検出</source>
        <translation>At origin</translation>
    </message>
    <message>
        <source>ステージ未接続</source>
        <translation>No stage connected</translation>
    </message>
    <message>
        <source>ＣＷリミット検出</source>
        <translation>At CW limit</translation>
    </message>
    <message>
        <source>ＣＣＷリミット検出</source>
        <translation>At CCW limit</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>ＧＰＩＢ送信エラー発生</source>
        <translation>GPIB send error</translation>
    </message>
    <message>
        <source>ＧＰＩＢ受信エラー発生</source>
        <translation>GPIB receive error</translation>
    </message>
    <message>
        <source>軸選択不可能</source>
        <translation>Axis cannot be selected</translation>
    </message>
    <message>
        <source>動作中</source>
        <translation>Moving</translation>
    </message>
    <message>
        <source>初速度が不正です</source>
        <translation>Initial speed must be a whole number from 10 to 9999</translation>
    </message>
    <message>
        <source>加減速レートが不正です</source>
        <translation>Acceleration rate must be a whole number from 1 to 9999</translation>
    </message>
    <message>
        <source>駆動速度が不正です</source>
        <translation>Drive speed must be a whole number from 1 to 999999</translation>
    </message>
    <message>
        <source>移動量が不正です</source>
        <translation>Step amount must be a whole number from 0 to 8000000</translation>
    </message>
    <message>
        <source>GPIBボードがありません</source>
        <translation>No GPIB board</translation>
    </message>
    <message>
        <source>GPIB接続エラー</source>
        <translation>GPIB connection error</translation>
    </message>
    <message>
        <source>デバイスが見つかりません</source>
        <translation>Device not found</translation>
    </message>
    <message>
        <source>ポジションの入力が間違っています。</source>
        <translation>The position must be a whole number from -8000000 to 8000000.</translation>
    </message>
</context>
<context>
    <name>zelk::panel::ZelkControl</name>
    <message>
        <source>Zelkｺﾝﾄﾛｰﾗ・ｻﾝﾌﾟﾙﾌﾟﾛｸﾞﾗﾑ</source>
        <translation>Zelk Controller Sample Program</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>ﾎﾟｼﾞｼｮﾝ設定</source>
        <translation>Set position</translation>
    </message>
    <message>
        <source>&gt;&gt;&gt;</source>
        <translation>&gt;&gt;&gt;</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>&lt;&lt;&lt;</source>
        <translation>&lt;&lt;&lt;</translation>
    </message>
    <message>
        <source>駆動方法設定</source>
        <translation>Move style</translation>
    </message>
    <message>
        <source>ORG 1</source>
        <translation>ORG 1</translation>
    </message>
    <message>
        <source>ORG 2</source>
        <translation>ORG 2</translation>
    </message>
    <message>
        <source>ORG 3</source>
        <translation>ORG 3</translation>
    </message>
    <message>
        <source>ORG 4</source>
        <translation>ORG 4</translation>
    </message>
    <message>
        <source>ORG 5</source>
        <translation>ORG 5</translation>
    </message>
    <message>
        <source>ORG 6</source>
        <translation>ORG 6</translation>
    </message>
    <message>
        <source>原点復帰</source>
        <translation>To origin</translation>
    </message>
    <message>
        <source>ｽﾃｯﾌﾟ移動</source>
        <translation>Step move</translation>
    </message>
    <message>
        <source>連続移動</source>
        <translation>Jog</translation>
    </message>
    <message>
        <source>ﾊﾟﾙｽ</source>
        <translation>pulse</translation>
    </message>
    <message>
        <source>駆動速度設定</source>
        <translation>Speeds</translation>
    </message>
    <message>
        <source>pps</source>
        <translation>pps</translation>
    </message>
    <message>
        <source>駆動速度（F)：</source>
        <translation>Drive (F)</translation>
    </message>
    <message>
        <source>加減速ﾚｰﾄ(R)：</source>
        <translation>Accel. (R)</translation>
    </message>
    <message>
        <source>初速度(L)：</source>
        <translation>Initial (L)</translation>
    </message>
    <message>
        <source>ｺﾝﾄﾛｰﾗ設定</source>
        <translation>Controller</translation>
    </message>
    <message>
        <source>Axis1(X)</source>
        <translation>Axis 1 (X)</translation>
    </message>
    <message>
        <source>Axis2(Y)</source>
        <translation>Axis 2 (Y)</translation>
    </message>
    <message>
        <source>Axis3(Z)</source>
        <translation>Axis 3 (Z)</translation>
    </message>
    <message>
        <source>Axis4(W)</source>
        <translation>Axis 4 (W)</translation>
    </message>
    <message>
        <source>Axis5</source>
        <translation>Axis 5</translation>
    </message>
    <message>
        <source>Axis6</source>
        <translation>Axis 6</translation>
    </message>
    <message>
        <source>駆動軸：</source>
        <translation>Axis</translation>
    </message>
    <message>
        <source>GPIBｱﾄﾞﾚｽ：</source>
        <translation>GPIB address</translation>
    </message>
    <message>
        <source>GPIBﾎﾞｰﾄﾞ番号：</source>
        <translation>GPIB board</translation>
    </message>
    <message>
        <source>ステータス：</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>ポジション：</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>移動（＋）＞</source>
        <translation>Move (+) &gt;</translation>
    </message>
    <message>
        <source>＜（－）移動</source>
        <translation>&lt; (-) Move</translation>
    </message>
    <message>
        <source>原点復帰開始</source>
        <translation>Go to origin</translation>
    </message>
    <message>
        <source>%1 — シミュレータ</source>
        <translation>%1 — Simulator</translation>
    </message>
    <message numerus="yes">
        <source>リモート: %n 台接続中</source>
        <translation>
            <numerusform>remote: %n client connected</numerusform>
            <numerusform>remote: %n clients connected</numerusform>
        </translation>
    </message>
    <message>
        <source>リモートの移動</source>
        <translation>remote move</translation>
    </message>
    <message>
        <source>リモートの移動: %1</source>
        <translation>remote move from %1</translation>
    </message>
</context>
<context>
    <name>zelk::panel::dlgSetPosition</name>
    <message>
        <source>ポジション入力</source>
        <translation>Set position</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
</TS>
