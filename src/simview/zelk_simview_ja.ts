<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en">
<context>
    <name>SimView</name>
    <message>
        <source>Zelk simulated controller</source>
        <translation>Zelk シミュレーションコントローラ</translation>
    </message>
    <message>
        <source>serial poll</source>
        <translation>シリアルポール</translation>
    </message>
    <message>
        <source>none yet</source>
        <translation>まだなし</translation>
    </message>
    <message>
        <source>cannot be selected</source>
        <translation>選択不可</translation>
    </message>
    <message>
        <source>no stage</source>
        <translation>ステージなし</translation>
    </message>
    <message>
        <source>counter %1</source>
        <translation>カウンタ %1</translation>
    </message>
    <message>
        <source>stage %1</source>
        <translation>ステージ %1</translation>
    </message>
    <message>
        <source>%1 / %2 p/s</source>
        <translation>%1 / %2 pps</translation>
    </message>
</context>
</TS>
