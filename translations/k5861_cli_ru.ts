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
    <message>
        <source>no instrument answered</source>
        <translation>ни один прибор не ответил</translation>
    </message>
    <message>
        <source>the instrument would be recalibrated: add --yes to go on; nothing sent</source>
        <translation>прибор будет перекалиброван: добавьте --yes, чтобы продолжить; ничего не отправлено</translation>
    </message>
    <message>
        <source>calibration talks to address 0 only; nothing sent</source>
        <translation>калибровка идёт только по адресу 0; ничего не отправлено</translation>
    </message>
    <message>
        <source>no answer for %1</source>
        <translation>нет ответа: %1</translation>
    </message>
    <message>
        <source>cut %1 recorded: sent to every instrument (address %2), which do not answer it</source>
        <translation>срез %1 записан: отправлен всем приборам (адрес %2), они на него не отвечают</translation>
    </message>
    <message>
        <source>the instrument's code page has no %1; nothing sent</source>
        <translation>в кодовой таблице прибора нет %1; ничего не отправлено</translation>
    </message>
    <message>
        <source>the text has %1 characters, the instrument keeps %2; nothing sent</source>
        <translation>в тексте %1 символов, прибор хранит %2; ничего не отправлено</translation>
    </message>
    <message>
        <source>no answer for the characters at %1</source>
        <translation>нет ответа для символов в позициях %1</translation>
    </message>
    <message>
        <source>read back differs: the instrument holds "%1"</source>
        <translation>считанное обратно отличается: прибор хранит «%1»</translation>
    </message>
    <message>
        <source>the port was lost: %1</source>
        <translation>порт потерян: %1</translation>
    </message>
    <message>
        <source>no answer after %1 of %2 samples</source>
        <translation>нет ответа после %1 из %2 отсчётов</translation>
    </message>
    <message>
        <source>%1 samples written to %2</source>
        <translation>записано отсчётов: %1, в %2</translation>
    </message>
    <message>
        <source>stopped after %1 of %2 samples</source>
        <translation>остановлено после %1 из %2 отсчётов</translation>
    </message>
</context>
</TS>
