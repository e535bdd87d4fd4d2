<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru" sourcelanguage="en">
<context>
    <name>Cli</name>
    <message>
        <source>serve takes its lines and outputs from a file: --config FILE</source>
        <translation>serve берёт линии и выходы из файла: --config ФАЙЛ</translation>
    </message>
    <message>
        <source>%1: listen: serve takes the Prometheus address from [prometheus]: write it there as listen</source>
        <translation>%1: listen: serve берёт адрес для Prometheus из [prometheus]: запишите его там как listen</translation>
    </message>
    <message>
        <source>%1 enables no output: add a [prometheus], [modbus] or [mqtt] table</source>
        <translation>%1 не включает ни одного выхода: добавьте таблицу [prometheus], [modbus] или [mqtt]</translation>
    </message>
    <message>
        <source>the file name is empty</source>
        <translation>имя файла пустое</translation>
    </message>
    <message>
        <source>a table is expected: [%1]</source>
        <translation>ожидается таблица: [%1]</translation>
    </message>
    <message>
        <source>unknown key ([prometheus] takes listen and web_config)</source>
        <translation>неизвестный ключ (в [prometheus] бывают listen и web_config)</translation>
    </message>
    <message>
        <source>a list of networks is expected ("10.1.0.0/16")</source>
        <translation>ожидается список сетей ("10.1.0.0/16")</translation>
    </message>
    <message>
        <source>unknown key ([modbus] takes listen, allow, max_connections and idle_timeout)</source>
        <translation>неизвестный ключ (в [modbus] бывают listen, allow, max_connections и idle_timeout)</translation>
    </message>
    <message>
        <source>a password does not stand in this file: put it in a file of its own, readable by the service only, and name it with password_file</source>
        <translation>пароль в этом файле не пишут: положите его в отдельный файл, доступный для чтения только службе, и укажите его в password_file</translation>
    </message>
    <message>
        <source>unknown key ([mqtt] takes broker, topic_prefix, discovery_prefix, client_id, username, password_file, ca_file, cert_file, key_file and keepalive)</source>
        <translation>неизвестный ключ (в [mqtt] бывают broker, topic_prefix, discovery_prefix, client_id, username, password_file, ca_file, cert_file, key_file и keepalive)</translation>
    </message>
    <message>
        <source>the broker is missing (mqtt://HOST:PORT or mqtts://HOST:PORT)</source>
        <translation>не указан брокер (mqtt://ХОСТ:ПОРТ или mqtts://ХОСТ:ПОРТ)</translation>
    </message>
    <message>
        <source>unknown key (the file takes listen, [prometheus], [modbus], [mqtt] and [[line]] tables)</source>
        <translation>неизвестный ключ (в файле бывают listen, таблицы [prometheus], [modbus], [mqtt] и [[line]])</translation>
    </message>
    <message>
        <source>given twice: here and in [prometheus]; keep the one in [prometheus]</source>
        <translation>задан дважды: здесь и в [prometheus]; оставьте тот, что в [prometheus]</translation>
    </message>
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
    <message numerus="yes">
        <source>the text has %n characters, the instrument keeps %1; nothing sent</source>
        <translation>
            <numerusform>в тексте %n символ, прибор хранит %1; ничего не отправлено</numerusform>
            <numerusform>в тексте %n символа, прибор хранит %1; ничего не отправлено</numerusform>
            <numerusform>в тексте %n символов, прибор хранит %1; ничего не отправлено</numerusform>
        </translation>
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
    <message numerus="yes">
        <source>%n samples written to %1</source>
        <translation>
            <numerusform>%n отсчёт записан в %1</numerusform>
            <numerusform>%n отсчёта записано в %1</numerusform>
            <numerusform>%n отсчётов записано в %1</numerusform>
        </translation>
    </message>
    <message>
        <source>stopped after %1 of %2 samples</source>
        <translation>остановлено после %1 из %2 отсчётов</translation>
    </message>
    <message>
        <source>serving %1</source>
        <translation>раздаю %1</translation>
    </message>
    <message>
        <source>serving %1 (open to other machines)</source>
        <translation>раздаю %1 (доступно с других машин)</translation>
    </message>
    <message>
        <source>serving Modbus TCP on %1</source>
        <translation>сервер Modbus TCP на %1</translation>
    </message>
    <message>
        <source>serving Modbus TCP on %1 (open to other machines)</source>
        <translation>сервер Modbus TCP на %1 (доступен с других машин)</translation>
    </message>
    <message>
        <source>cannot listen on %1 (%2)</source>
        <translation>не удаётся открыть %1 для подключений (%2)</translation>
    </message>
    <message>
        <source>cannot listen on %1</source>
        <translation>не удаётся открыть %1 для подключений</translation>
    </message>
    <message>
        <source>line %1: port %2 cannot be opened (%3); trying again</source>
        <translation>линия %1: порт %2 не открывается (%3); пробую снова</translation>
    </message>
    <message>
        <source>line %1: port %2 is in use by %3; trying again</source>
        <translation>линия %1: порт %2 занят программой %3; пробую снова</translation>
    </message>
    <message>
        <source>line %1: port %2 lost (%3); trying again</source>
        <translation>линия %1: порт %2 потерян (%3); пробую снова</translation>
    </message>
    <message>
        <source>line %1, address %2: does not answer; asked again after 1, 2, 4 ... 64 rounds</source>
        <translation>линия %1, адрес %2: не отвечает; спрошу снова через 1, 2, 4 ... 64 круга</translation>
    </message>
    <message>
        <source>line %1, address %2: has never answered; asked again after 1, 2, 4 ... 64 rounds</source>
        <translation>линия %1, адрес %2: ни разу не ответил; спрошу снова через 1, 2, 4 ... 64 круга</translation>
    </message>
    <message>
        <source>line %1, address %2: answers with bad checksums only</source>
        <translation>линия %1, адрес %2: отвечает только с неверной контрольной суммой</translation>
    </message>
    <message>
        <source>line %1, address %2: now answers as %3 %4, version %5 (was %6 %7, version %8)</source>
        <translation>линия %1, адрес %2: теперь отвечает как %3 %4, версия %5 (был %6 %7, версия %8)</translation>
    </message>
    <message>
        <source>line %1, address %2: %3 replies of another instrument refused (the last from address %4)</source>
        <translation>линия %1, адрес %2: отвергнуто ответов другого прибора: %3 (последний от адреса %4)</translation>
    </message>
    <message>
        <source>%1 read again: its lines are polled now</source>
        <translation>%1 прочитан заново: опрашиваются его линии</translation>
    </message>
    <message>
        <source>%1 read again is not valid, the lines stay as they were: %2</source>
        <translation>%1 прочитан заново, но неверен, линии остаются прежними: %2</translation>
    </message>
    <message>
        <source>warning: </source>
        <translation>предупреждение: </translation>
    </message>
    <message>
        <source>a line has no listening address of its own: write listen at the top of the file, before the first [[line]]</source>
        <translation>у линии нет своего адреса для подключений: запишите listen в начале файла, до первой [[line]]</translation>
    </message>
    <message>
        <source>a number of seconds is expected</source>
        <translation>ожидается число секунд</translation>
    </message>
    <message>
        <source>give seconds above 0, at most a year (31622400)</source>
        <translation>укажите секунды больше 0, не больше года (31622400)</translation>
    </message>
    <message>
        <source>line %1: port %2 open at %3 baud</source>
        <translation>линия %1: порт %2 открыт на %3 бод</translation>
    </message>
    <message>
        <source>cannot be opened</source>
        <translation>не открывается</translation>
    </message>
    <message>
        <source>line %1, address %2: answers (%3 %4, version %5)</source>
        <translation>линия %1, адрес %2: отвечает (%3 %4, версия %5)</translation>
    </message>
    <message>
        <source>--max-connections: 1..%1</source>
        <translation>--max-connections: допустимо 1..%1</translation>
    </message>
    <message>
        <source>--idle-timeout: 0.001..86400 seconds</source>
        <translation>--idle-timeout: допустимо 0.001..86400 секунд</translation>
    </message>
    <message>
        <source>the Modbus unit ids clash:</source>
        <translation>номера устройств Modbus совпадают:</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>и ещё %1</translation>
    </message>
    <message>
        <source>--bauds: '%1' is none of the nine rates</source>
        <translation>--bauds: «%1» — не одна из девяти скоростей</translation>
    </message>
    <message>
        <source>--bauds: no rate given</source>
        <translation>--bauds: не указана ни одна скорость</translation>
    </message>
    <message>
        <source>'%1' is no HOST:PORT (port 0..65535)</source>
        <translation>«%1» — не HOST:PORT (порт 0..65535)</translation>
    </message>
    <message>
        <source>'%1' is no address (0..255, a list such as 3,40,200, or all)</source>
        <translation>«%1» — не адрес (0..255, список вроде 3,40,200 или all)</translation>
    </message>
    <message>
        <source>'%1' names no address (0..255, a list such as 3,40,200, or all)</source>
        <translation>«%1» не называет ни одного адреса (0..255, список вроде 3,40,200 или all)</translation>
    </message>
    <message>
        <source>an address is a whole number, or a table such as { address = 40, name = "boiler" }</source>
        <translation>адрес — целое число или таблица вида { address = 40, name = "boiler" }</translation>
    </message>
    <message>
        <source>"%1" is already the name of an instrument of %2</source>
        <translation>«%1» уже носит прибор из %2</translation>
    </message>
    <message>
        <source>unknown key (an instrument takes address and name)</source>
        <translation>неизвестный ключ (у прибора есть address и name)</translation>
    </message>
    <message>
        <source>the instrument has no address</source>
        <translation>у прибора нет адреса</translation>
    </message>
    <message>
        <source>the name is empty</source>
        <translation>имя пустое</translation>
    </message>
    <message>
        <source>the name is no valid UTF-8 text</source>
        <translation>имя — не текст в UTF-8</translation>
    </message>
    <message>
        <source>the name holds a control character (a tab, a line break)</source>
        <translation>в имени управляющий символ (табуляция, перевод строки)</translation>
    </message>
    <message>
        <source>the name has %1 characters, at most %2 are taken</source>
        <translation>в имени %1 символов, допускается не больше %2</translation>
    </message>
    <message>
        <source>the name begins or ends with a space</source>
        <translation>имя начинается или кончается пробелом</translation>
    </message>
    <message>
        <source>address %1 is given twice</source>
        <translation>адрес %1 указан дважды</translation>
    </message>
    <message>
        <source>a text in quotes is expected</source>
        <translation>ожидается текст в кавычках</translation>
    </message>
    <message>
        <source>a whole number is expected</source>
        <translation>ожидается целое число</translation>
    </message>
    <message>
        <source>%1 is outside %2..%3</source>
        <translation>%1 вне диапазона %2..%3</translation>
    </message>
    <message>
        <source>true or false is expected</source>
        <translation>ожидается true или false</translation>
    </message>
    <message>
        <source>the port is empty</source>
        <translation>порт пуст</translation>
    </message>
    <message>
        <source>%1 is none of the nine rates (110 ... 19200)</source>
        <translation>%1 — не одна из девяти скоростей (110 ... 19200)</translation>
    </message>
    <message>
        <source>unknown key (a line takes name, port, baud, addresses, scan_from, scan_to, fast, unit_offset, settings_every, text_every and [[line.instrument]] tables)</source>
        <translation>неизвестный ключ (у линии бывают name, port, baud, addresses, scan_from, scan_to, fast, unit_offset, settings_every, text_every и таблицы [[line.instrument]])</translation>
    </message>
    <message>
        <source>every line needs its port</source>
        <translation>каждой линии нужен порт</translation>
    </message>
    <message>
        <source>%1 is above scan_to %2</source>
        <translation>%1 больше scan_to %2</translation>
    </message>
    <message>
        <source>the line has no addresses (a list or "all")</source>
        <translation>у линии нет адресов (список или "all")</translation>
    </message>
    <message>
        <source>"%1" is neither "all" nor a list</source>
        <translation>"%1" — ни "all", ни список</translation>
    </message>
    <message>
        <source>a list of addresses or "all" is expected</source>
        <translation>ожидается список адресов или "all"</translation>
    </message>
    <message>
        <source>lines are tables: [[line]]</source>
        <translation>линии задаются таблицами: [[line]]</translation>
    </message>
    <message>
        <source>no line: add a [[line]] table with its port and addresses</source>
        <translation>нет ни одной линии: добавьте таблицу [[line]] с портом и адресами</translation>
    </message>
    <message>
        <source>port %1 is given to two lines</source>
        <translation>порт %1 указан у двух линий</translation>
    </message>
    <message>
        <source>two lines are named %1</source>
        <translation>две линии названы %1</translation>
    </message>
    <message>
        <source>TOML syntax error (%1)</source>
        <translation>ошибка синтаксиса TOML (%1)</translation>
    </message>
    <message>
        <source>cannot be read</source>
        <translation>не читается</translation>
    </message>
    <message>
        <source>The following argument was not expected: %1</source>
        <translation>лишний аргумент: %1</translation>
    </message>
    <message>
        <source>The following arguments were not expected: %1</source>
        <translation>лишние аргументы: %1</translation>
    </message>
    <message>
        <source>%1: %2 required %3 missing</source>
        <translation>%1: не хватает значения %3 (нужно %2)</translation>
    </message>
    <message>
        <source>%1: At Most %2 required but received %3</source>
        <translation>%1: допустимо не больше %2 значений, получено: %3</translation>
    </message>
    <message>
        <source>%1: At least %2 required but received %3</source>
        <translation>%1: нужно не меньше %2 значений, получено: %3</translation>
    </message>
    <message>
        <source>Could not convert: %1 = %2</source>
        <translation>%1: значение «%2» не распознано</translation>
    </message>
    <message>
        <source>Value %1 not in range %2 to %3</source>
        <translation>значение %1 вне диапазона %2..%3</translation>
    </message>
    <message>
        <source>%1 not in %2</source>
        <translation>«%1» нет среди %2</translation>
    </message>
    <message>
        <source>%1 is required</source>
        <translation>%1 обязателен</translation>
    </message>
    <message>
        <source>%1 requires %2</source>
        <translation>%1 требует %2</translation>
    </message>
    <message>
        <source>%1 excludes %2</source>
        <translation>%1 несовместим с %2</translation>
    </message>
    <message>
        <source>Run with %1 for more information.</source>
        <translation>Подробнее: %1.</translation>
    </message>
    <message>
        <source>'%1' is not a number of seconds</source>
        <translation>«%1» — не число секунд</translation>
    </message>
    <message>
        <source>'%1' is no time: give seconds above 0</source>
        <translation>«%1» — не время: укажите секунды больше 0</translation>
    </message>
    <message>
        <source>'%1': give seconds above 0</source>
        <translation>«%1»: укажите секунды больше 0</translation>
    </message>
    <message>
        <source>'%1': at most a year (31622400 s)</source>
        <translation>«%1»: не больше года (31622400 с)</translation>
    </message>
    <message>
        <source>'%1' is not a whole number</source>
        <translation>«%1» — не целое число</translation>
    </message>
    <message>
        <source>'%1' is not a whole number (1 or more)</source>
        <translation>«%1» — не целое число (1 или больше)</translation>
    </message>
    <message>
        <source>'%1': give 1 or more</source>
        <translation>«%1»: укажите 1 или больше</translation>
    </message>
    <message>
        <source>--min %1 is above the upper setpoint %2 the instrument holds; nothing written (--force writes it anyway)</source>
        <translation>--min %1 больше верхней уставки %2, которую хранит прибор; ничего не записано (--force записывает всё равно)</translation>
    </message>
    <message>
        <source>--max %1 is below the lower setpoint %2 the instrument holds; nothing written (--force writes it anyway)</source>
        <translation>--max %1 меньше нижней уставки %2, которую хранит прибор; ничего не записано (--force записывает всё равно)</translation>
    </message>
    <message>
        <source>an empty value is not a number</source>
        <translation>пустое значение — не число</translation>
    </message>
    <message>
        <source>%1 %2: an applied value is above 0; nothing sent (--force sends it anyway)</source>
        <translation>%1 %2: приложенное значение должно быть больше 0; ничего не отправлено (--force отправляет всё равно)</translation>
    </message>
    <message>
        <source>a bad reply from address %1 at %2 baud: its checksum does not hold (--trace shows it)</source>
        <translation>неверный ответ от адреса %1 на %2 бод: не сходится контрольная сумма (--trace показывает его)</translation>
    </message>
    <message>
        <source>a bad reply from address %1 at %2 baud: not the 10 bytes of a reply (--trace shows it)</source>
        <translation>неверный ответ от адреса %1 на %2 бод: не 10 байт ответа (--trace показывает его)</translation>
    </message>
    <message>
        <source>no answer from address %1 at %2 baud (k5861-cli scan searches the line)</source>
        <translation>нет ответа от адреса %1 на %2 бод (k5861-cli scan ищет прибор на линии)</translation>
    </message>
    <message>
        <source>read back differs: %1; the instrument answers at address %2 at %3 baud</source>
        <translation>считанное обратно отличается: %1; прибор отвечает по адресу %2 на %3 бод</translation>
    </message>
    <message>
        <source>nothing to write: give --new-address, --new-baud, --max, --min, --kt or --kn</source>
        <translation>нечего записывать: укажите --new-address, --new-baud, --max, --min, --kt или --kn</translation>
    </message>
    <message>
        <source>the %1 has no %2 (%3)</source>
        <translation>%1: нет %2 (%3)</translation>
    </message>
    <message>
        <source>upper setpoint</source>
        <translation>верхней уставки</translation>
    </message>
    <message>
        <source>lower setpoint</source>
        <translation>нижней уставки</translation>
    </message>
    <message>
        <source>current transformer ratio</source>
        <translation>коэффициента трансформации тока</translation>
    </message>
    <message>
        <source>voltage transformer ratio</source>
        <translation>коэффициента трансформации напряжения</translation>
    </message>
    <message>
        <source>the %1 of version 0 keeps its rate (--new-baud)</source>
        <translation>%1 версии 0 не меняет скорость (--new-baud)</translation>
    </message>
    <message>
        <source>%1; nothing written</source>
        <translation>%1; ничего не записано</translation>
    </message>
    <message>
        <source>ammeter</source>
        <translation>амперметр</translation>
    </message>
    <message>
        <source>voltmeter</source>
        <translation>вольтметр</translation>
    </message>
    <message>
        <source>frequency meter</source>
        <translation>частотомер</translation>
    </message>
    <message>
        <source>wattmeter</source>
        <translation>ваттметр</translation>
    </message>
    <message>
        <source>varmeter</source>
        <translation>варметр</translation>
    </message>
    <message>
        <source>instrument of kind %1</source>
        <translation>прибор вида %1</translation>
    </message>
    <message>
        <source>%1 %2: not a number the instrument can hold; nothing sent</source>
        <translation>%1 %2: не число, которое может хранить прибор; ничего не отправлено</translation>
    </message>
    <message>
        <source>%1 %2: too large for the wire (at most 32767 x 2^127); nothing sent</source>
        <translation>%1 %2: слишком велико для линии (не больше 32767 x 2^127); ничего не отправлено</translation>
    </message>
    <message>
        <source>%1 %2: too small: the wire would carry 0 (the finest step is 2^-128); nothing sent</source>
        <translation>%1 %2: слишком мало: по линии ушёл бы 0 (наименьший шаг 2^-128); ничего не отправлено</translation>
    </message>
    <message>
        <source>the %1 (version %2)</source>
        <translation>%1 (версия %2)</translation>
    </message>
    <message>
        <source>%1 has no %2 calibration</source>
        <translation>%1: нет калибровки %2</translation>
    </message>
    <message>
        <source>%1 needs the applied value (--value)</source>
        <translation>%1: нужно приложенное значение (--value)</translation>
    </message>
    <message>
        <source>%1 needs the applied voltage (--voltage)</source>
        <translation>%1: нужно приложенное напряжение (--voltage)</translation>
    </message>
    <message>
        <source>nothing to calibrate on %1: %2</source>
        <translation>%1: нечего калибровать: %2</translation>
    </message>
    <message>
        <source>%1 is used by none of the chosen rows</source>
        <translation>%1 не нужен ни одной из выбранных строк</translation>
    </message>
    <message>
        <source>give --ia, --ib, --ic with --value, --ua, --ub, --uc with --voltage</source>
        <translation>укажите --ia, --ib, --ic с --value, --ua, --ub, --uc с --voltage</translation>
    </message>
    <message>
        <source>give --upper or --lower with --value, or --activate</source>
        <translation>укажите --upper или --lower с --value, или --activate</translation>
    </message>
    <message>
        <source>give --value</source>
        <translation>укажите --value</translation>
    </message>
    <message>
        <source>--out writes one sample a line or CSV (--format csv)</source>
        <translation>--out пишет по одному отсчёту в строке или CSV (--format csv)</translation>
    </message>
    <message>
        <source>%1: %2; nothing sent</source>
        <translation>%1: %2; ничего не отправлено</translation>
    </message>
    <message>
        <source>the %1 has no ADC capture</source>
        <translation>%1: нет съёма отсчётов АЦП</translation>
    </message>
    <message>
        <source>the %1 is sampled on input 1 only</source>
        <translation>%1: отсчёты снимаются только со входа 1</translation>
    </message>
    <message>
        <source>--from %1 is above --to %2</source>
        <translation>--from %1 больше --to %2</translation>
    </message>
    <message>
        <source>the instrument at address %1 names itself %2, a kind this program does not know</source>
        <translation>прибор по адресу %1 называет себя %2 — такого вида программа не знает</translation>
    </message>
    <message>
        <source>cannot write the output: %1</source>
        <translation>не удаётся записать вывод: %1</translation>
    </message>
    <message>
        <source>the stream refused it</source>
        <translation>поток не принял данные</translation>
    </message>
    <message numerus="yes">
        <source>%1: %2; the file holds the first %n samples</source>
        <translation>
            <numerusform>%1: %2; в файле первый %n отсчёт</numerusform>
            <numerusform>%1: %2; в файле первые %n отсчёта</numerusform>
            <numerusform>%1: %2; в файле первые %n отсчётов</numerusform>
        </translation>
    </message>
    <message>
        <source>instruments are tables: [[line.instrument]]</source>
        <translation>приборы задаются таблицами: [[line.instrument]]</translation>
    </message>
    <message>
        <source>"%1" is none of the kinds I, U, F, P, Q</source>
        <translation>«%1» — не один из видов I, U, F, P, Q</translation>
    </message>
    <message>
        <source>unknown key (an instrument takes address, from, baud, kind, model, firmware, text, name and its settings: Kt, Kn, Imin, Imax, Umin, Umax, Fmin, Fmax, Pmax)</source>
        <translation>неизвестный ключ (у прибора бывают address, from, baud, kind, model, firmware, text, name и его уставки: Kt, Kn, Imin, Imax, Umin, Umax, Fmin, Fmax, Pmax)</translation>
    </message>
    <message>
        <source>"%1" is not the model of kind %2 (%3)</source>
        <translation>«%1» — не модель вида %2 (%3)</translation>
    </message>
    <message>
        <source>kind %1 keeps no %2 (it keeps %3)</source>
        <translation>прибор вида %1 не хранит %2 (он хранит %3)</translation>
    </message>
    <message>
        <source>no kind keeps all of %1</source>
        <translation>ни один вид не хранит всё из %1</translation>
    </message>
    <message>
        <source>a number is expected</source>
        <translation>ожидается число</translation>
    </message>
    <message>
        <source>not a number an instrument can hold</source>
        <translation>не число, которое прибор может хранить</translation>
    </message>
    <message>
        <source>too large for the wire (at most 32767 x 2^127)</source>
        <translation>слишком велико для линии (не больше 32767 x 2^127)</translation>
    </message>
    <message>
        <source>too small: the wire would carry 0 (the finest step is 2^-128)</source>
        <translation>слишком мало: по линии ушёл бы 0 (самый мелкий шаг 2^-128)</translation>
    </message>
    <message>
        <source>the instruments' code page lacks %1</source>
        <translation>в кодовой странице приборов нет %1</translation>
    </message>
    <message>
        <source>%1 characters, at most %2 are kept</source>
        <translation>символов: %1, прибор хранит не больше %2</translation>
    </message>
    <message>
        <source>a line with addresses = "all" takes no [[line.instrument]] tables</source>
        <translation>у линии с addresses = "all" не бывает таблиц [[line.instrument]]</translation>
    </message>
    <message>
        <source>address %1 at %2 baud</source>
        <translation>адрес %1 на скорости %2</translation>
    </message>
    <message>
        <source>address %1</source>
        <translation>адрес %1</translation>
    </message>
    <message>
        <source>(--force writes it anyway)</source>
        <translation>(--force всё равно записывает)</translation>
    </message>
    <message>
        <source>the instrument is of kind %1, which this program does not know</source>
        <translation>прибор вида %1, который программе неизвестен</translation>
    </message>
    <message>
        <source>the file says kind %1, the instrument is of kind %2</source>
        <translation>в файле вид %1, а прибор вида %2</translation>
    </message>
    <message>
        <source>the file says model %1, the instrument is a %2</source>
        <translation>в файле модель %1, а прибор — %2</translation>
    </message>
    <message>
        <source>the file says firmware %1, the instrument has %2</source>
        <translation>в файле версия %1, а у прибора %2</translation>
    </message>
    <message>
        <source>kind %1 keeps no %2</source>
        <translation>прибор вида %1 не хранит %2</translation>
    </message>
    <message>
        <source>no answer when reading %1</source>
        <translation>нет ответа при чтении %1</translation>
    </message>
    <message>
        <source>%1 %2 would be above %3 %4</source>
        <translation>%1 %2 было бы больше %3 %4</translation>
    </message>
    <message>
        <source>version 0 of kind %1 keeps its rate</source>
        <translation>версия 0 вида %1 не меняет скорость</translation>
    </message>
    <message>
        <source>address %1 is where every instrument takes the cut record</source>
        <translation>по адресу %1 все приборы принимают запись среза</translation>
    </message>
    <message>
        <source>address %1: the move to %2 finds the instrument of address %3 there</source>
        <translation>адрес %1: на место переноса (%2) уже стоит прибор адреса %3</translation>
    </message>
    <message>
        <source>address %1: %2 answers already (kind %3)</source>
        <translation>адрес %1: %2 уже отвечает (вид %3)</translation>
    </message>
    <message>
        <source>the moves of addresses %1 wait for each other: move one of them to a free address first</source>
        <translation>переносы адресов %1 ждут друг друга: сначала перенесите один из них на свободный адрес</translation>
    </message>
    <message>
        <source>the instrument at %1 is claimed by another entry too</source>
        <translation>прибор (%1) указан и другой записью</translation>
    </message>
    <message>
        <source>the file says kind %1, the instrument at %2 is of kind %3</source>
        <translation>в файле вид %1, а прибор (%2) вида %3</translation>
    </message>
    <message>
        <source>no instrument answers (%1)</source>
        <translation>ни один прибор не отвечает (%1)</translation>
    </message>
    <message>
        <source>not read back</source>
        <translation>не прочитано обратно</translation>
    </message>
    <message>
        <source>silent</source>
        <translation>молчит</translation>
    </message>
    <message>
        <source>reads %1</source>
        <translation>читается %1</translation>
    </message>
    <message>
        <source>reads "%1"</source>
        <translation>читается «%1»</translation>
    </message>
    <message>
        <source>the port could not be opened again</source>
        <translation>порт не открылся снова</translation>
    </message>
    <message>
        <source>silent at %1</source>
        <translation>молчит: %1</translation>
    </message>
    <message>
        <source>nothing of this line was read</source>
        <translation>с этой линии ничего не прочитано</translation>
    </message>
    <message>
        <source>address %1 left out: %2</source>
        <translation>адрес %1 пропущен: %2</translation>
    </message>
    <message>
        <source>no answer</source>
        <translation>нет ответа</translation>
    </message>
    <message>
        <source>the port was lost</source>
        <translation>порт потерян</translation>
    </message>
    <message>
        <source>stopped (Ctrl+C)</source>
        <translation>остановлено (Ctrl+C)</translation>
    </message>
    <message>
        <source>kind %1 is unknown to this program</source>
        <translation>вид %1 программе неизвестен</translation>
    </message>
    <message>
        <source>k5861-cli backup at %1 from %2, k5861 %3</source>
        <translation>k5861-cli backup, %1, порт %2, k5861 %3</translation>
    </message>
    <message>
        <source>the port was lost; %1 not written</source>
        <translation>порт потерян; %1 не записан</translation>
    </message>
    <message>
        <source>nothing was read; %1 not written</source>
        <translation>ничего не прочитано; %1 не записан</translation>
    </message>
    <message>
        <source>stopped (Ctrl+C); %1 holds what was read</source>
        <translation>остановлено (Ctrl+C); в %1 то, что прочитано</translation>
    </message>
    <message>
        <source>the port was lost; %1 holds what was read</source>
        <translation>порт потерян; в %1 то, что прочитано</translation>
    </message>
    <message>
        <source>not everything was read; %1 says what is missing</source>
        <translation>прочитано не всё; в %1 сказано, чего нет</translation>
    </message>
    <message>
        <source>a list of addresses is expected</source>
        <translation>ожидается список адресов</translation>
    </message>
    <message>
        <source>stopped (Ctrl+C); nothing written</source>
        <translation>остановлено (Ctrl+C); ничего не записано</translation>
    </message>
    <message>
        <source>the port was lost; nothing written</source>
        <translation>порт потерян; ничего не записано</translation>
    </message>
    <message>
        <source>the file cannot be applied; nothing written:%1</source>
        <translation>файл нельзя применить; ничего не записано:%1</translation>
    </message>
    <message>
        <source>plan:</source>
        <translation>план:</translation>
    </message>
    <message>
        <source>apply the file again to finish the rest</source>
        <translation>примените файл снова, чтобы закончить остальное</translation>
    </message>
    <message>
        <source>stopped (Ctrl+C); %1</source>
        <translation>остановлено (Ctrl+C); %1</translation>
    </message>
    <message>
        <source>the port was lost; %1</source>
        <translation>порт потерян; %1</translation>
    </message>
    <message>
        <source>an instrument stopped answering; %1</source>
        <translation>прибор перестал отвечать; %1</translation>
    </message>
    <message>
        <source>read back differs (see the report)</source>
        <translation>прочитанное обратно отличается (см. отчёт)</translation>
    </message>
    <message>
        <source>%1 has address %2 on more than one line</source>
        <translation>в %1 адрес %2 есть больше чем на одной линии</translation>
    </message>
    <message>
        <source>%1 has no instrument of address %2</source>
        <translation>в %1 нет прибора с адресом %2</translation>
    </message>
    <message>
        <source>%1 does not say the kind of address %2; nothing written</source>
        <translation>в %1 не указан вид прибора адреса %2; ничего не записано</translation>
    </message>
    <message>
        <source>address %1 at %2 baud answers (kind %3): take the instrument to be replaced off the line first; nothing written</source>
        <translation>адрес %1 на скорости %2 отвечает (вид %3): сначала снимите с линии заменяемый прибор; ничего не записано</translation>
    </message>
    <message>
        <source>no instrument answers outside the file's places; nothing written</source>
        <translation>вне мест из файла ни один прибор не отвечает; ничего не записано</translation>
    </message>
    <message>
        <source>more than one new instrument answers (%1): give --from; nothing written</source>
        <translation>отвечает больше одного нового прибора (%1): укажите --from; ничего не записано</translation>
    </message>
    <message>
        <source>%1 names %2 lines, each with its port: leave out --port</source>
        <translation>в %1 линий: %2, у каждой свой порт: уберите --port</translation>
    </message>
    <message>
        <source>%1: line %2 says addresses = "all": a line file names its instruments</source>
        <translation>%1: у линии %2 addresses = "all": файл линии называет свои приборы</translation>
    </message>
    <message>
        <source>a character other than ASCII outside quotes and comments, or a quote where no text begins</source>
        <translation>символ не из ASCII вне кавычек и комментариев или кавычка там, где текст не начинается</translation>
    </message>
    <message>
        <source>as found</source>
        <translation>до калибровки</translation>
    </message>
    <message>
        <source>calibration</source>
        <translation>калибровка</translation>
    </message>
    <message>
        <source>as left</source>
        <translation>после калибровки</translation>
    </message>
    <message>
        <source>apply %1 to %2, then Enter</source>
        <translation>подайте %1 на %2 и нажмите Enter</translation>
    </message>
    <message>
        <source>Attention! The instrument will be recalibrated. Go on? [y/N]</source>
        <translation>Внимание! Прибор будет перекалиброван. Продолжить? [д/Н]</translation>
    </message>
    <message>
        <source>'%1' is no test point: give CH=VALUE, a value other than 0</source>
        <translation>«%1» — не точка поверки: укажите КАНАЛ=ЗНАЧЕНИЕ, значение не 0</translation>
    </message>
    <message>
        <source>the %1 measures no channel %2 (its channels: %3)</source>
        <translation>%1 не измеряет канал %2 (его каналы: %3)</translation>
    </message>
    <message>
        <source>%1 = %2 was not measured</source>
        <translation>%1 = %2 не измерено</translation>
    </message>
    <message>
        <source>address %1 stopped answering; the points after it were not measured</source>
        <translation>адрес %1 перестал отвечать; следующие точки не измерены</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>не удалось записать %1: %2</translation>
    </message>
    <message>
        <source>this build of the program cannot check bcrypt hashes</source>
        <translation>эта сборка программы не умеет проверять хеши bcrypt</translation>
    </message>
    <message>
        <source>not a bcrypt hash (it begins $2a$, $2b$ or $2y$)</source>
        <translation>не хеш bcrypt (он начинается с $2a$, $2b$ или $2y$)</translation>
    </message>
    <message>
        <source>not a bcrypt hash (60 characters: $2b$, the cost, $, salt and digest)</source>
        <translation>не хеш bcrypt (60 знаков: $2b$, стоимость, $, соль и свёртка)</translation>
    </message>
    <message>
        <source>bcrypt cost %1 is outside %2..%3</source>
        <translation>стоимость bcrypt %1 вне диапазона %2..%3</translation>
    </message>
    <message>
        <source>not a bcrypt hash (a character outside its alphabet at %1)</source>
        <translation>не хеш bcrypt (знак вне его алфавита в позиции %1)</translation>
    </message>
    <message>
        <source>a mapping of keys is expected at the top</source>
        <translation>на верхнем уровне ожидается набор ключей</translation>
    </message>
    <message>
        <source>not supported by this program</source>
        <translation>эта программа этого не поддерживает</translation>
    </message>
    <message>
        <source>unknown key (the file takes tls_server_config and basic_auth_users)</source>
        <translation>неизвестный ключ (файл принимает tls_server_config и basic_auth_users)</translation>
    </message>
    <message>
        <source>a key is a text</source>
        <translation>ключ должен быть текстом</translation>
    </message>
    <message>
        <source>given twice</source>
        <translation>задан дважды</translation>
    </message>
    <message>
        <source>a text is expected</source>
        <translation>ожидается текст</translation>
    </message>
    <message>
        <source>a mapping of keys is expected</source>
        <translation>ожидается набор ключей</translation>
    </message>
    <message>
        <source>%1 is none of NoClientCert, RequestClientCert, RequireAnyClientCert, VerifyClientCertIfGiven, RequireAndVerifyClientCert</source>
        <translation>%1 не из NoClientCert, RequestClientCert, RequireAnyClientCert, VerifyClientCertIfGiven, RequireAndVerifyClientCert</translation>
    </message>
    <message>
        <source>unknown key (TLS takes cert_file, key_file, client_ca_file, client_auth_type)</source>
        <translation>неизвестный ключ (TLS принимает cert_file, key_file, client_ca_file, client_auth_type)</translation>
    </message>
    <message>
        <source>TLS needs a certificate</source>
        <translation>для TLS нужен сертификат</translation>
    </message>
    <message>
        <source>TLS needs a key</source>
        <translation>для TLS нужен ключ</translation>
    </message>
    <message>
        <source>%1 checks client certificates against client_ca_file, which is missing</source>
        <translation>%1 проверяет сертификаты клиентов по client_ca_file, а его нет</translation>
    </message>
    <message>
        <source>client_ca_file is given but NoClientCert asks for no client certificate</source>
        <translation>задан client_ca_file, но NoClientCert не запрашивает сертификат клиента</translation>
    </message>
    <message>
        <source>a mapping of users to bcrypt hashes is expected</source>
        <translation>ожидается набор пользователей с хешами bcrypt</translation>
    </message>
    <message>
        <source>a user name is not empty and holds no colon</source>
        <translation>имя пользователя не пустое и без двоеточия</translation>
    </message>
    <message>
        <source>this build of the program cannot read YAML files</source>
        <translation>эта сборка программы не умеет читать файлы YAML</translation>
    </message>
    <message>
        <source>%1 is no certificate this program can use (%2)</source>
        <translation>%1 не сертификат, пригодный для программы (%2)</translation>
    </message>
    <message>
        <source>%1 is no key this program can use (%2)</source>
        <translation>%1 не ключ, пригодный для программы (%2)</translation>
    </message>
    <message>
        <source>the key %1 is not the certificate's (%2)</source>
        <translation>ключ %1 не от этого сертификата (%2)</translation>
    </message>
    <message>
        <source>TLS cannot start (%1)</source>
        <translation>TLS не запускается (%1)</translation>
    </message>
    <message>
        <source>this build of the program has no TLS</source>
        <translation>в этой сборке программы нет TLS</translation>
    </message>
    <message>
        <source>open</source>
        <translation>открыт</translation>
    </message>
    <message>
        <source>not opened yet</source>
        <translation>ещё не открывался</translation>
    </message>
    <message>
        <source>closed</source>
        <translation>закрыт</translation>
    </message>
    <message>
        <source>closed (%1)</source>
        <translation>закрыт (%1)</translation>
    </message>
    <message>
        <source>up</source>
        <translation>отвечает</translation>
    </message>
    <message>
        <source>down</source>
        <translation>не отвечает</translation>
    </message>
    <message>
        <source>port</source>
        <translation>порт</translation>
    </message>
    <message>
        <source>state</source>
        <translation>состояние</translation>
    </message>
    <message>
        <source>rate</source>
        <translation>скорость</translation>
    </message>
    <message>
        <source>%1 baud</source>
        <translation>%1 бод</translation>
    </message>
    <message>
        <source>requests</source>
        <translation>запросов</translation>
    </message>
    <message>
        <source>good replies</source>
        <translation>хороших ответов</translation>
    </message>
    <message>
        <source>time-outs</source>
        <translation>ответов не пришло</translation>
    </message>
    <message>
        <source>bad checksums</source>
        <translation>ошибок контрольной суммы</translation>
    </message>
    <message>
        <source>short replies</source>
        <translation>коротких ответов</translation>
    </message>
    <message>
        <source>strays</source>
        <translation>чужих ответов</translation>
    </message>
    <message>
        <source>replies lost</source>
        <translation>ответов потеряно</translation>
    </message>
    <message>
        <source>address</source>
        <translation>адрес</translation>
    </message>
    <message>
        <source>kind</source>
        <translation>тип</translation>
    </message>
    <message>
        <source>model</source>
        <translation>модель</translation>
    </message>
    <message>
        <source>name</source>
        <translation>имя</translation>
    </message>
    <message>
        <source>text</source>
        <translation>текст</translation>
    </message>
    <message>
        <source>last good reply, s ago</source>
        <translation>последний хороший ответ, с назад</translation>
    </message>
    <message>
        <source>readings</source>
        <translation>показания</translation>
    </message>
    <message>
        <source>'%1' is no network (%2)</source>
        <translation>«%1» — не сеть (%2)</translation>
    </message>
    <message>
        <source>an IPv4 or IPv6 address is expected before the /</source>
        <translation>перед / ожидается адрес IPv4 или IPv6</translation>
    </message>
    <message>
        <source>the prefix after the / is a number of bits</source>
        <translation>после / стоит число битов префикса</translation>
    </message>
    <message>
        <source>a prefix of %1 bits at most</source>
        <translation>префикс не длиннее %1 битов</translation>
    </message>
    <message>
        <source>bits are set past the prefix</source>
        <translation>за префиксом есть ненулевые биты</translation>
    </message>
    <message>
        <source>Modbus client %1 refused %2 times: not in the allow list</source>
        <translation>клиент Modbus %1 отклонён %2 раз: его нет в списке разрешённых</translation>
    </message>
    <message>
        <source>Modbus client %1 refused: not in the allow list</source>
        <translation>клиент Modbus %1 отклонён: его нет в списке разрешённых</translation>
        <source>it is empty</source>
        <translation>пусто</translation>
    </message>
    <message>
        <source>MQTT's wildcards + and # cannot stand in a topic</source>
        <translation>подстановочные знаки MQTT + и # не могут стоять в теме</translation>
    </message>
    <message>
        <source>a topic beginning with $ is the broker's</source>
        <translation>тема, начинающаяся с $, принадлежит брокеру</translation>
    </message>
    <message>
        <source>a level of the topic is empty</source>
        <translation>уровень темы пуст</translation>
    </message>
    <message>
        <source>it holds a NUL character</source>
        <translation>в нём есть символ NUL</translation>
    </message>
    <message>
        <source>the broker is named mqtt://host[:port] or mqtts://host[:port]</source>
        <translation>брокер задаётся как mqtt://узел[:порт] или mqtts://узел[:порт]</translation>
    </message>
    <message>
        <source>the broker's address holds no user or password (give username and password_file)</source>
        <translation>в адресе брокера не пишут пользователя и пароль (задайте username и password_file)</translation>
    </message>
    <message>
        <source>an IPv6 address without its closing ]</source>
        <translation>адрес IPv6 без закрывающей ]</translation>
    </message>
    <message>
        <source>nothing but :port may follow the broker's host</source>
        <translation>после узла брокера может стоять только :порт</translation>
    </message>
    <message>
        <source>%1 is no IPv6 address</source>
        <translation>%1 — не адрес IPv6</translation>
    </message>
    <message>
        <source>the broker's host is missing</source>
        <translation>не указан узел брокера</translation>
    </message>
    <message>
        <source>%1 is no port (1..65535)</source>
        <translation>%1 — не порт (1..65535)</translation>
    </message>
    <message>
        <source>a password needs a username</source>
        <translation>для пароля нужно имя пользователя (username)</translation>
    </message>
    <message>
        <source>its first line, the password, is empty</source>
        <translation>его первая строка, пароль, пуста</translation>
    </message>
    <message>
        <source>TLS files belong to an mqtts:// broker</source>
        <translation>файлы TLS нужны только брокеру mqtts://</translation>
    </message>
    <message>
        <source>a key without its certificate (cert_file)</source>
        <translation>ключ без своего сертификата (cert_file)</translation>
    </message>
    <message>
        <source>a certificate without its key (key_file)</source>
        <translation>сертификат без своего ключа (key_file)</translation>
    </message>
    <message>
        <source>MQTT: connected to %1</source>
        <translation>MQTT: подключено к %1</translation>
    </message>
    <message>
        <source>MQTT: connection to %1 lost (%2); trying again in %3 s</source>
        <translation>MQTT: связь с %1 потеряна (%2); новая попытка через %3 с</translation>
    </message>
    <message>
        <source>MQTT: no connection to %1 (%2); trying again in %3 s</source>
        <translation>MQTT: нет связи с %1 (%2); новая попытка через %3 с</translation>
    </message>
    <message>
        <source>a client certificate needs ca_file too</source>
        <translation>клиентскому сертификату нужен и ca_file</translation>
    </message>
</context>
</TS>
