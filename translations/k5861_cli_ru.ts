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
        <source>line %1: port %2 open at %3 baud</source>
        <translation>линия %1: порт %2 открыт на %3 бод</translation>
    </message>
    <message>
        <source>line %1: port %2 closed (%3); trying again</source>
        <translation>линия %1: порт %2 закрыт (%3); пробую снова</translation>
    </message>
    <message>
        <source>cannot be opened</source>
        <translation>не открывается</translation>
    </message>
    <message>
        <source>line %1, address %2: answers</source>
        <translation>линия %1, адрес %2: отвечает</translation>
    </message>
    <message>
        <source>line %1, address %2: answers (%3 %4, version %5)</source>
        <translation>линия %1, адрес %2: отвечает (%3 %4, версия %5)</translation>
    </message>
    <message>
        <source>line %1, address %2: does not answer</source>
        <translation>линия %1, адрес %2: не отвечает</translation>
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
        <source>an address is a whole number, or a table such as { address = 40, name = &quot;boiler&quot; }</source>
        <translation>адрес — целое число или таблица вида { address = 40, name = &quot;boiler&quot; }</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is already the name of an instrument of %2</source>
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
        <source>unknown key (a line takes name, port, baud, addresses, scan_from, scan_to, fast, unit_offset, listen)</source>
        <translation>неизвестный ключ (у линии бывают name, port, baud, addresses, scan_from, scan_to, fast, unit_offset, listen)</translation>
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
        <source>unknown key (the file takes listen and [[line]] tables)</source>
        <translation>неизвестный ключ (в файле бывают listen и таблицы [[line]])</translation>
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
        <source>Expected exactly %1 arguments to %2, got %3</source>
        <translation>%2: нужно значений: %1, получено: %3</translation>
    </message>
    <message>
        <source>Expected at least %1 arguments to %2, got %3</source>
        <translation>%2: нужно не меньше %1 значений, получено: %3</translation>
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
        <source>The value %1 is not an allowed value for %2</source>
        <translation>%2: значение %1 не допускается</translation>
    </message>
    <message>
        <source>%1: Value %2 not in range %3 to %4</source>
        <translation>%1: значение %2 вне диапазона %3..%4</translation>
    </message>
    <message>
        <source>%1: Value %2 could not be converted</source>
        <translation>%1: значение «%2» не распознано</translation>
    </message>
    <message>
        <source>%1: %2 not in %3</source>
        <translation>%1: «%2» нет среди %3</translation>
    </message>
    <message>
        <source>%1: Failed parsing %2 as a %3</source>
        <translation>%1: «%2» не распознано как %3</translation>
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
</context>
</TS>
