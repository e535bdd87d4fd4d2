<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru" sourcelanguage="en">
<context>
    <name>Cli</name>
    <message>
        <source>a subcommand is required (k5861-cli --help lists them)</source>
        <translation>нужна подкоманда (k5861-cli --help перечисляет подкоманды)</translation>
    </message>
    <message>
        <source>unknown subcommand '%1' (k5861-cli --help lists them)</source>
        <translation>неизвестная подкоманда «%1» (k5861-cli --help перечисляет подкоманды)</translation>
    </message>
    <message>
        <source>no port given: --port PATH (k5861-cli ports lists them)</source>
        <translation>не указан порт: --port PATH (k5861-cli ports перечисляет порты)</translation>
    </message>
    <message>
        <source>no port given: --port PATH or --config FILE (k5861-cli ports lists them)</source>
        <translation>не указан порт: --port PATH или --config FILE (k5861-cli ports перечисляет порты)</translation>
    </message>
    <message>
        <source>--config names the lines: leave out --port and --address (or the file)</source>
        <translation>линии заданы в --config: уберите --port и --address (или файл)</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 из %2</translation>
    </message>
    <message>
        <source>%1 elapsed, %2 left</source>
        <translation>прошло %1, осталось %2</translation>
    </message>
    <message>
        <source>%1; nothing sent (--force writes it anyway)</source>
        <translation>%1; ничего не отправлено (--force записывает всё равно)</translation>
    </message>
    <message>
        <source>--min %1 is above --max %2</source>
        <translation>--min %1 больше --max %2</translation>
    </message>
    <message>
        <source>%1 %2: a transformer ratio is above 0</source>
        <translation>%1 %2: коэффициент трансформации должен быть больше 0</translation>
    </message>
    <message>
        <source>--new-address %1 is where every instrument takes the cut record</source>
        <translation>--new-address %1: по этому адресу все приборы принимают запись среза</translation>
    </message>
    <message>
        <source>address %1 at %2 baud answers already (%3); nothing written (--force moves it there anyway)</source>
        <translation>адрес %1 на %2 бод уже отвечает (%3); ничего не записано (--force переносит прибор туда всё равно)</translation>
    </message>
    <message>
        <source>read back differs: %1</source>
        <translation>считанное обратно отличается: %1</translation>
    </message>
    <message>
        <source>no answer when reading back: %1</source>
        <translation>нет ответа при обратном чтении: %1</translation>
    </message>
</context>
</TS>
