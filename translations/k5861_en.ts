<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>Core</name>
    <message>
        <source>Установленное значение тока</source>
        <translation>Applied current value</translation>
    </message>
    <message>
        <source>Амперметр</source>
        <translation>Ammeter</translation>
    </message>
    <message>
        <source>Амперметр MN5861/TN5861, версия </source>
        <translation>Ammeter MN5861/TN5861, version </translation>
    </message>
    <message>
        <source>Амперметр TN5861, срезы</source>
        <translation>Ammeter TN5861, cuts</translation>
    </message>
    <message>
        <source>Вольтметр</source>
        <translation>Voltmeter</translation>
    </message>
    <message>
        <source>Вольтметр MV5861/TV5861, версия </source>
        <translation>Voltmeter MV5861/TV5861, version </translation>
    </message>
    <message>
        <source>Вольтметр TV5861, срезы</source>
        <translation>Voltmeter TV5861, cuts</translation>
    </message>
    <message>
        <source>Установленное значение напряжения</source>
        <translation>Applied voltage value</translation>
    </message>
    <message>
        <source>Частотомер</source>
        <translation>Frequency meter</translation>
    </message>
    <message>
        <source>Частотомер MH5861/TH5861, версия </source>
        <translation>Frequency meter MH5861/TH5861, version </translation>
    </message>
    <message>
        <source>Частотомер TH5861, срезы</source>
        <translation>Frequency meter TH5861, cuts</translation>
    </message>
    <message>
        <source>Установленное значение частоты</source>
        <translation>Applied frequency value</translation>
    </message>
    <message>
        <source>Ваттметр</source>
        <translation>Wattmeter</translation>
    </message>
    <message>
        <source>Ваттметр TW5861, версия </source>
        <translation>Wattmeter TW5861, version </translation>
    </message>
    <message>
        <source>Ваттметр TW5861, срезы</source>
        <translation>Wattmeter TW5861, cuts</translation>
    </message>
    <message>
        <source> Ваттметр TW5861</source>
        <translation> Wattmeter TW5861</translation>
    </message>
    <message>
        <source>Варметр</source>
        <translation>Varmeter</translation>
    </message>
    <message>
        <source>Варметр TW5861, версия </source>
        <translation>Varmeter TW5861, version </translation>
    </message>
    <message>
        <source>Варметр TW5861, срезы</source>
        <translation>Varmeter TW5861, cuts</translation>
    </message>
    <message>
        <source> Варметр TN5861</source>
        <translation> Varmeter TN5861</translation>
    </message>
    <message>
        <source>Порт не выбран: выберите его в списке портов.</source>
        <translation>No port selected: choose one in the port list.</translation>
    </message>
    <message>
        <source>Адаптер отключён или переименован? Проверьте подключение и выберите порт заново.</source>
        <translation>Adapter unplugged or renamed? Check the connection and choose the port again.</translation>
    </message>
    <message>
        <source>Добавьте своего пользователя в группу, которой принадлежит порт, и войдите в систему заново.</source>
        <translation>Add your user to the group that owns the port and log in again.</translation>
    </message>
    <message>
        <source>Порт принадлежит группе «%1»: добавьте своего пользователя в эту группу и войдите в систему заново.</source>
        <translation>The port belongs to the group &quot;%1&quot;: add your user to this group and log in again.</translation>
    </message>
    <message>
        <source>Порт занят другой программой: закройте её и повторите.</source>
        <translation>The port is in use by another program: close it and try again.</translation>
    </message>
    <message>
        <source>Порт занят программой %1: закройте её и повторите.</source>
        <translation>The port is in use by %1: close it and try again.</translation>
    </message>
    <message>
        <source>Это не последовательный порт: выберите другой.</source>
        <translation>This is not a serial port: choose another one.</translation>
    </message>
    <message>
        <source>Ошибка подключения к СОМ-порту</source>
        <translation>Cannot connect to the COM port</translation>
    </message>
    <message>
        <source>это не обычный файл, выберите другое имя</source>
        <translation>this is not a regular file, choose another name</translation>
    </message>
    <message>
        <source>нет такого файла или папки</source>
        <translation>no such file or folder</translation>
    </message>
    <message>
        <source>часть пути не папка</source>
        <translation>a part of the path is not a folder</translation>
    </message>
    <message>
        <source>нет прав доступа</source>
        <translation>permission denied</translation>
    </message>
    <message>
        <source>диск только для чтения</source>
        <translation>read-only disk</translation>
    </message>
    <message>
        <source>на диске нет места</source>
        <translation>no space left on the disk</translation>
    </message>
    <message>
        <source>исчерпана дисковая квота</source>
        <translation>disk quota exceeded</translation>
    </message>
    <message>
        <source>файл слишком велик</source>
        <translation>file too large</translation>
    </message>
    <message>
        <source>это папка</source>
        <translation>this is a folder</translation>
    </message>
    <message>
        <source>слишком длинное имя</source>
        <translation>name too long</translation>
    </message>
    <message>
        <source>открыто слишком много файлов</source>
        <translation>too many open files</translation>
    </message>
    <message>
        <source>файл занят другой программой</source>
        <translation>the file is in use by another program</translation>
    </message>
    <message>
        <source>файл не открыт</source>
        <translation>the file is not open</translation>
    </message>
    <message>
        <source>неизвестная ошибка</source>
        <translation>unknown error</translation>
    </message>
    <message>
        <source>ошибка ввода-вывода</source>
        <translation>input/output error</translation>
    </message>
    <message>
        <source>код %1</source>
        <translation>code %1</translation>
    </message>
    <message>
        <source>нет ошибки</source>
        <translation>no error</translation>
    </message>
    <message>
        <source>нет такого устройства</source>
        <translation>no such device</translation>
    </message>
    <message>
        <source>порт занят</source>
        <translation>port busy</translation>
    </message>
    <message>
        <source>не последовательный порт</source>
        <translation>not a serial port</translation>
    </message>
    <message>
        <source>устройство отключено</source>
        <translation>device disconnected</translation>
    </message>
    <message>
        <source>время ожидания истекло</source>
        <translation>timed out</translation>
    </message>
    <message>
        <source>выполнена</source>
        <translation>done</translation>
    </message>
    <message>
        <source>не предусмотрена</source>
        <translation>not provided</translation>
    </message>
    <message>
        <source>по другой точке канала</source>
        <translation>at another point of the channel</translation>
    </message>
    <message>
        <source>отменена</source>
        <translation>cancelled</translation>
    </message>
    <message>
        <source>не выполнена</source>
        <translation>not done</translation>
    </message>
    <message>
        <source>не измерено</source>
        <translation>not measured</translation>
    </message>
    <message>
        <source>не измерено: ответов %1 из %2</source>
        <translation>not measured: %1 of %2 answered</translation>
    </message>
    <message>
        <source>годен</source>
        <translation>pass</translation>
    </message>
    <message>
        <source>не годен</source>
        <translation>fail</translation>
    </message>
    <message>
        <source>Прибор годен</source>
        <translation>The instrument passes</translation>
    </message>
    <message>
        <source>Поверка не завершена: прибор перестал отвечать</source>
        <translation>Verification not finished: the instrument stopped answering</translation>
    </message>
    <message>
        <source>Поверка прервана</source>
        <translation>Verification interrupted</translation>
    </message>
    <message>
        <source>Прибор не годен</source>
        <translation>The instrument fails</translation>
    </message>
    <message>
        <source>Протокол поверки</source>
        <translation>Verification protocol</translation>
    </message>
    <message>
        <source>ru</source>
        <translation>en</translation>
    </message>
    <message>
        <source>Прибор</source>
        <translation>Instrument</translation>
    </message>
    <message>
        <source>Заводской номер</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>Версия</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Адрес</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Скорость, бод</source>
        <translation>Rate, baud</translation>
    </message>
    <message>
        <source>Текст прибора</source>
        <translation>Instrument text</translation>
    </message>
    <message>
        <source>Эталон</source>
        <translation>Reference standard</translation>
    </message>
    <message>
        <source>Поверитель</source>
        <translation>Operator</translation>
    </message>
    <message>
        <source>Дата и время (UTC)</source>
        <translation>Date and time (UTC)</translation>
    </message>
    <message>
        <source>Отсчётов в точке</source>
        <translation>Samples per point</translation>
    </message>
    <message>
        <source>Допуск, %</source>
        <translation>Tolerance, %</translation>
    </message>
    <message>
        <source>Среднее</source>
        <translation>Mean</translation>
    </message>
    <message>
        <source>Мин.</source>
        <translation>Min.</translation>
    </message>
    <message>
        <source>Макс.</source>
        <translation>Max.</translation>
    </message>
    <message>
        <source>СКО</source>
        <translation>Std. dev.</translation>
    </message>
    <message>
        <source>Погрешность, %</source>
        <translation>Error, %</translation>
    </message>
    <message>
        <source>Результат</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>Канал</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>Эталонное значение</source>
        <translation>Reference value</translation>
    </message>
    <message>
        <source>До калибровки</source>
        <translation>As found</translation>
    </message>
    <message>
        <source>Калибровка</source>
        <translation>Calibration</translation>
    </message>
    <message>
        <source>После калибровки</source>
        <translation>As left</translation>
    </message>
    <message>
        <source>Заключение:</source>
        <translation>Verdict:</translation>
    </message>
    <message>
        <source>Подпись</source>
        <translation>Signature</translation>
    </message>
    <message>
        <source>Дата</source>
        <translation>Date</translation>
    </message>
</context>
<context>
    <name>k5861::MonitorWords</name>
    <message>
        <source>адрес %1</source>
        <translation>addr %1</translation>
    </message>
    <message>
        <source>фаза %1</source>
        <translation>phase %1</translation>
    </message>
    <message>
        <source>сумма фаз</source>
        <translation>total</translation>
    </message>
    <message>
        <source>значение %1</source>
        <translation>value %1</translation>
    </message>
    <message>
        <source>состояние %1</source>
        <translation>status %1</translation>
    </message>
    <message>
        <source>срез %1</source>
        <translation>cut %1</translation>
    </message>
    <message>
        <source>новый адрес %1</source>
        <translation>new address %1</translation>
    </message>
    <message>
        <source>скорость %1</source>
        <translation>rate %1</translation>
    </message>
    <message>
        <source>скорость с номером %1</source>
        <translation>rate index %1</translation>
    </message>
    <message>
        <source>позиция %1</source>
        <translation>position %1</translation>
    </message>
    <message>
        <source>символ %1</source>
        <translation>character %1</translation>
    </message>
    <message>
        <source>вид %1</source>
        <translation>kind %1</translation>
    </message>
    <message>
        <source>версия %1</source>
        <translation>version %1</translation>
    </message>
    <message>
        <source>канал %1</source>
        <translation>channel %1</translation>
    </message>
    <message>
        <source>отсчёт %1</source>
        <translation>sample %1</translation>
    </message>
    <message>
        <source>контрольная сумма верна</source>
        <translation>checksum good</translation>
    </message>
    <message>
        <source>контрольная сумма неверна</source>
        <translation>checksum bad</translation>
    </message>
    <message>
        <source>нет ответа (тайм-аут)</source>
        <translation>time-out</translation>
    </message>
    <message>
        <source>короткий ответ (%1 байт)</source>
        <translation>short (%1 bytes)</translation>
    </message>
    <message>
        <source>порт потерян</source>
        <translation>port lost</translation>
    </message>
    <message>
        <source>чужой ответ: от адреса %1, не принят</source>
        <translation>stray: from address %1, refused</translation>
    </message>
    <message>
        <source>сброшено, пока линия затихала (%1 байт)</source>
        <translation>dropped while the line settled (%1 bytes)</translation>
    </message>
    <message>
        <source>без запроса</source>
        <translation>no request</translation>
    </message>
</context>
<context>
    <name>k5861::NumericKeyFilter</name>
    <message>
        <source>Неизвестный символ!</source>
        <translation>Unknown character!</translation>
    </message>
    <message>
        <source>Допустимые форматы ввода:<byte value="xd"/>
     +123,4567<byte value="xd"/>
     -1,234567e2</source>
        <translation>Accepted input formats:<byte value="xd"/>
     +123,4567<byte value="xd"/>
     -1,234567e2</translation>
    </message>
</context>
<context>
    <name>k5861::Readings</name>
    <message>
        <source>Kн</source>
        <translation>Kn</translation>
    </message>
    <message>
        <source>Kт</source>
        <translation>Kt</translation>
    </message>
</context>
<context>
    <name>k5861::ServiceDialog</name>
    <message>
        <source>Значение &apos;%1&apos; вне допустимого диапазона</source>
        <translation>Value &apos;%1&apos; is out of range</translation>
    </message>
</context>
<context>
    <name>k5861::TFormCalibr</name>
    <message>
        <source>Калибровка прибора</source>
        <translation>Instrument calibration</translation>
    </message>
    <message>
        <source>Выход</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Калибровка </source>
        <translation>Calibrate </translation>
    </message>
    <message>
        <source>Установленное значение тока</source>
        <translation>Applied current value</translation>
    </message>
    <message>
        <source>Установленное значение напряжения</source>
        <translation>Applied voltage value</translation>
    </message>
    <message>
        <source>Введите установленное значение</source>
        <translation>Enter the applied value</translation>
    </message>
    <message>
        <source>Верх</source>
        <translation>Top</translation>
    </message>
    <message>
        <source>Калибровка на верхней отметке</source>
        <translation>Calibrate at the upper mark</translation>
    </message>
    <message>
        <source>Нижн</source>
        <translation>Low</translation>
    </message>
    <message>
        <source>Калибровка на нижней отметке</source>
        <translation>Calibrate at the lower mark</translation>
    </message>
    <message>
        <source>Ак-я</source>
        <translation>Act.</translation>
    </message>
    <message>
        <source>Активация калибровочной информации</source>
        <translation>Activate the calibration data</translation>
    </message>
    <message>
        <source>Предупреждение</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>      Внимание!<byte value="xd"/>
Прибор будет перекалиброван</source>
        <translation>      Attention!<byte value="xd"/>
The instrument will be recalibrated</translation>
    </message>
    <message>
        <source>Калибровка отправлена по адресу %1 (ответа прибор не даёт): %2</source>
        <translation>Calibration sent to address %1 (the instrument gives no answer): %2</translation>
    </message>
</context>
<context>
    <name>k5861::TFormCuts</name>
    <message>
        <source>Срезы</source>
        <translation>Cuts</translation>
    </message>
    <message>
        <source>Номер среза</source>
        <translation>Cut number</translation>
    </message>
    <message>
        <source>Адрес прибора</source>
        <translation>Instrument address</translation>
    </message>
    <message>
        <source>Прочитать</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>Записать</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>Выход</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Прибор не найден</source>
        <translation>Instrument not found</translation>
    </message>
    <message>
        <source>Срез %1 записан: команда всем приборам (адрес 250), без ответа</source>
        <translation>Cut %1 recorded: a command to every instrument (address 250), no answer</translation>
    </message>
</context>
<context>
    <name>k5861::TFormFindApparat</name>
    <message>
        <source>Прибор не найден</source>
        <translation>Instrument not found</translation>
    </message>
    <message>
        <source>Выполнить автоматический поиск?</source>
        <translation>Run an automatic search?</translation>
    </message>
    <message>
        <source>Выполнить</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>Старт поиска</source>
        <translation>Start the search</translation>
    </message>
    <message>
        <source>Стоп</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Останов поиска и выход</source>
        <translation>Stop the search and close</translation>
    </message>
    <message>
        <source>Адрес: </source>
        <translation>Address: </translation>
    </message>
</context>
<context>
    <name>k5861::TFormMain</name>
    <message>
        <source>Прибор не найден</source>
        <translation>Instrument not found</translation>
    </message>
    <message>
        <source>            Прибор не найден.</source>
        <translation>            Instrument not found.</translation>
    </message>
    <message>
        <source>            Возможные причины:</source>
        <translation>            Possible causes:</translation>
    </message>
    <message>
        <source>- не включен прибор;</source>
        <translation>- the instrument is off;</translation>
    </message>
    <message>
        <source>- неправильно или не подключен кабель;</source>
        <translation>- the cable is wrong or not connected;</translation>
    </message>
    <message>
        <source>- неправильно установлен СОМ-порт;</source>
        <translation>- the wrong COM port is set;</translation>
    </message>
    <message>
        <source>- неправильно установлена скорость обмена.</source>
        <translation>- the wrong baud rate is set.</translation>
    </message>
    <message>
        <source>Имитатор линии не запущен: </source>
        <translation>Line simulator not started: </translation>
    </message>
    <message>
        <source>причина неизвестна</source>
        <translation>reason unknown</translation>
    </message>
    <message>
        <source>Номер СОМ-порта</source>
        <translation>COM port</translation>
    </message>
    <message>
        <source>Скорость обмена</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>Адрес прибора</source>
        <translation>Instrument address</translation>
    </message>
    <message>
        <source>Старт</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Старт обмена</source>
        <translation>Start the exchange</translation>
    </message>
    <message>
        <source>Стоп</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Стоп обмена</source>
        <translation>Stop the exchange</translation>
    </message>
    <message>
        <source>Установки</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Адрес, скорость обмена, уставки и коэффициены трансформации</source>
        <translation>Address, baud rate, setpoints and transformation ratios</translation>
    </message>
    <message>
        <source>Текст</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Ввод пользовательских данных</source>
        <translation>Enter the user data</translation>
    </message>
    <message>
        <source>Калибровка</source>
        <translation>Calibration</translation>
    </message>
    <message>
        <source>Калибровка прибора</source>
        <translation>Instrument calibration</translation>
    </message>
    <message>
        <source>Срезы</source>
        <translation>Cuts</translation>
    </message>
    <message>
        <source>Выход</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Измерения</source>
        <translation>Measurements</translation>
    </message>
    <message>
        <source>Коэффициенты трансформации</source>
        <translation>Transformation ratios</translation>
    </message>
    <message>
        <source>Уставки</source>
        <translation>Setpoints</translation>
    </message>
    <message>
        <source>Пользовательские данные</source>
        <translation>User data</translation>
    </message>
    <message>
        <source>Регистр состояния</source>
        <translation>Status register</translation>
    </message>
    <message>
        <source>Связь потеряна: %1 (%2)</source>
        <translation>Connection lost: %1 (%2)</translation>
    </message>
    <message>
        <source>Ошибка!</source>
        <translation>Error!</translation>
    </message>
    <message>
        <source>  Калибровка невозможна!</source>
        <translation>  Calibration impossible!</translation>
    </message>
    <message>
        <source>Текущий адрес прибора = </source>
        <translation>Current instrument address = </translation>
    </message>
    <message>
        <source>должен быть установлен адрес = 0</source>
        <translation>the address must be set to 0</translation>
    </message>
    <message>
        <source>Журнал показаний не открыт: %1 (%2)</source>
        <translation>Readings log not opened: %1 (%2)</translation>
    </message>
    <message>
        <source>Журнал показаний остановлен: не удалось записать в %1 (%2). Записано строк: %3</source>
        <translation>Readings log stopped: cannot write to %1 (%2). Rows written: %3</translation>
    </message>
    <message>
        <source>CSV(*.csv)</source>
        <translation>CSV(*.csv)</translation>
    </message>
    <message>
        <source>%1, строк: %2</source>
        <translation>%1, rows: %2</translation>
    </message>
    <message>
        <source>Журнал показаний</source>
        <translation>Readings log</translation>
    </message>
</context>
<context>
    <name>k5861::TFormMonitor</name>
    <message>
        <source>Монитор обмена</source>
        <translation>Traffic monitor</translation>
    </message>
    <message>
        <source>Пауза</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Остановить вывод строк; пришедшие строки покажутся после паузы</source>
        <translation>Stop adding lines; the lines that come meanwhile show after the pause</translation>
    </message>
    <message>
        <source>Очистить</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Сохранить...</source>
        <translation>Save...</translation>
    </message>
    <message>
        <source>Сохранить строки в текстовый файл</source>
        <translation>Save the lines to a text file</translation>
    </message>
    <message>
        <source>текстовые(*.txt)</source>
        <translation>text files(*.txt)</translation>
    </message>
    <message>
        <source>Не удалось сохранить строки в файл %1: %2</source>
        <translation>Cannot save the lines to the file %1: %2</translation>
    </message>
    <message>
        <source>Команда</source>
        <translation>Command</translation>
    </message>
    <message>
        <source>Запросы</source>
        <translation>Requests</translation>
    </message>
    <message>
        <source>Ответы</source>
        <translation>Replies</translation>
    </message>
    <message>
        <source>Тайм-ауты</source>
        <translation>Time-outs</translation>
    </message>
    <message>
        <source>Ошибки КС</source>
        <translation>Checksum errors</translation>
    </message>
    <message>
        <source>Короткие</source>
        <translation>Short</translation>
    </message>
    <message>
        <source>Порт потерян</source>
        <translation>Port lost</translation>
    </message>
    <message>
        <source>Потеряно, %</source>
        <translation>Lost, %</translation>
    </message>
    <message>
        <source>Журнал показаний</source>
        <translation>Readings log</translation>
    </message>
    <message>
        <source>Строка CSV на каждый цикл опроса, в конец выбранного файла</source>
        <translation>A CSV row for every poll cycle, appended to the chosen file</translation>
    </message>
    <message>
        <source>Сбросить счётчики</source>
        <translation>Reset the counters</translation>
    </message>
    <message>
        <source>Всего</source>
        <translation>Total</translation>
    </message>
</context>
<context>
    <name>k5861::TFormOverview</name>
    <message>
        <source>неизвестный вид 0x%1</source>
        <translation>unknown kind 0x%1</translation>
    </message>
    <message>
        <source>Обзор линии</source>
        <translation>Line overview</translation>
    </message>
    <message>
        <source>Адреса с</source>
        <translation>Addresses from</translation>
    </message>
    <message>
        <source>по</source>
        <translation>to</translation>
    </message>
    <message>
        <source>все скорости</source>
        <translation>every rate</translation>
    </message>
    <message>
        <source>Искать на каждой из девяти скоростей, а не только на скорости главного окна</source>
        <translation>Search at each of the nine rates, not only at the main window&apos;s rate</translation>
    </message>
    <message>
        <source>Искать</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Найти приборы линии заново</source>
        <translation>Find the instruments of the line afresh</translation>
    </message>
    <message>
        <source>Стоп</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Остановить или продолжить поиск и опрос</source>
        <translation>Stop or continue the search and the poll</translation>
    </message>
    <message>
        <source>Адрес</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Скорость</source>
        <translation>Rate</translation>
    </message>
    <message>
        <source>Прибор</source>
        <translation>Instrument</translation>
    </message>
    <message>
        <source>Версия</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Текст</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Показания</source>
        <translation>Readings</translation>
    </message>
    <message>
        <source>Состояние</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Ответ</source>
        <translation>Reply</translation>
    </message>
    <message>
        <source>Сколько секунд назад пришёл последний верный ответ</source>
        <translation>How many seconds ago the last good reply came</translation>
    </message>
    <message>
        <source>Двойной щелчок: этот прибор в главном окне, «Старт»</source>
        <translation>Double click: this instrument in the main window, “Start”</translation>
    </message>
    <message>
        <source>Нажмите «Искать»</source>
        <translation>Press “Search”</translation>
    </message>
    <message>
        <source>Продолжить</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>Остановлено</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>Ждёт: порт занят главным окном или диалогом</source>
        <translation>Waiting: the main window or a dialog holds the port</translation>
    </message>
    <message>
        <source>Приборы не найдены</source>
        <translation>No instruments found</translation>
    </message>
    <message>
        <source>Найдено приборов: %1; опрос идёт</source>
        <translation>Instruments found: %1; polling</translation>
    </message>
    <message>
        <source>Поиск: скорость %1, адрес %2 (до %3); найдено: %4</source>
        <translation>Searching: %1 baud, address %2 (up to %3); found: %4</translation>
    </message>
    <message>
        <source>Опрос: %1 приборов</source>
        <translation>Polling: %1 instruments</translation>
    </message>
    <message>
        <source>%1 с</source>
        <translation>%1 s</translation>
    </message>
</context>
<context>
    <name>k5861::TFormReadADC</name>
    <message>
        <source>Чтение АЦП</source>
        <translation>ADC capture</translation>
    </message>
    <message>
        <source>Канал</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>Выберете необходимый канал</source>
        <translation>Choose the channel</translation>
    </message>
    <message>
        <source>Количество выборок</source>
        <translation>Number of samples</translation>
    </message>
    <message>
        <source>Прочитать</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>текстовые(*.txt)</source>
        <translation>text files(*.txt)</translation>
    </message>
    <message>
        <source>Не удалось создать файл «%1»: %2</source>
        <translation>Cannot create the file &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>Ошибка записи в файл «%1»: %2</source>
        <translation>Error writing the file &quot;%1&quot;: %2</translation>
    </message>
</context>
<context>
    <name>k5861::TFormSettings</name>
    <message>
        <source>Изменение установок прибора</source>
        <translation>Instrument settings</translation>
    </message>
    <message>
        <source>Выход</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Новый адрес прибора</source>
        <translation>New instrument address</translation>
    </message>
    <message>
        <source>Новая скорость обмена</source>
        <translation>New baud rate</translation>
    </message>
    <message>
        <source>Адрес прибора:</source>
        <translation>Address:</translation>
    </message>
    <message>
        <source>Скорость обмена:</source>
        <translation>Baud rate:</translation>
    </message>
    <message>
        <source>Верхняяя уставка:</source>
        <translation>Upper setpoint:</translation>
    </message>
    <message>
        <source>Нижняя уставка:</source>
        <translation>Lower setpoint:</translation>
    </message>
    <message>
        <source>Коэффициент трансформации тока:</source>
        <translation>Current transformation ratio:</translation>
    </message>
    <message>
        <source>Коэффициент трансформации напряжения:</source>
        <translation>Voltage transformation ratio:</translation>
    </message>
    <message>
        <source>коэффициент трансформации тока %1 не больше нуля</source>
        <translation>current transformer ratio %1 is not above zero</translation>
    </message>
    <message>
        <source>коэффициент трансформации напряжения %1 не больше нуля</source>
        <translation>voltage transformer ratio %1 is not above zero</translation>
    </message>
    <message>
        <source>нижняя уставка %1 больше верхней %2</source>
        <translation>lower setpoint %1 is above the upper %2</translation>
    </message>
    <message>
        <source>адрес 250 принимают все приборы линии</source>
        <translation>address 250 is taken by every instrument of the line</translation>
    </message>
    <message>
        <source>Проверьте значения</source>
        <translation>Check the values</translation>
    </message>
    <message>
        <source>Значения необычны:<byte value="xd"/>
- %1<byte value="xd"/>
Записать их в прибор?</source>
        <translation>Unusual values:<byte value="xd"/>
- %1<byte value="xd"/>
Write them to the instrument?</translation>
    </message>
    <message>
        <source>прибор отвечает по адресу %1 на скорости %2</source>
        <translation>the instrument answers at address %1 at %2 baud</translation>
    </message>
    <message>
        <source>прибор не отвечает по адресу %1 на скорости %2</source>
        <translation>the instrument does not answer at address %1 at %2 baud</translation>
    </message>
    <message>
        <source>Установки записаны: %1</source>
        <translation>Settings written: %1</translation>
    </message>
    <message>
        <source>верхняя уставка</source>
        <translation>upper setpoint</translation>
    </message>
    <message>
        <source>нижняя уставка</source>
        <translation>lower setpoint</translation>
    </message>
    <message>
        <source>%1 = %2</source>
        <translation>%1 = %2</translation>
    </message>
    <message>
        <source>%1: нет ответа</source>
        <translation>%1: no answer</translation>
    </message>
    <message>
        <source>Установки записаны, прибор хранит: %1</source>
        <translation>Settings written, the instrument holds: %1</translation>
    </message>
</context>
<context>
    <name>k5861::TFormTrend</name>
    <message>
        <source>Тренд показаний</source>
        <translation>Readings trend</translation>
    </message>
    <message>
        <source>Нет показаний: начните обмен</source>
        <translation>No readings yet: start the exchange</translation>
    </message>
    <message>
        <source>Интервал:</source>
        <translation>Span:</translation>
    </message>
    <message>
        <source>%1 мин</source>
        <translation>%1 min</translation>
    </message>
    <message>
        <source>%1, адрес %2</source>
        <translation>%1, address %2</translation>
    </message>
    <message>
        <source>без единиц</source>
        <translation>no unit</translation>
    </message>
</context>
<context>
    <name>k5861::TFormUserText</name>
    <message>
        <source>Пользовательские данные</source>
        <translation>User data</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Прибор не может показать эти знаки: %1. Замените их и нажмите кнопку снова.</source>
        <translation>The instrument cannot show these characters: %1. Replace them and press the button again.</translation>
    </message>
    <message>
        <source>Введите новый текст</source>
        <translation>Enter the new text</translation>
    </message>
    <message>
        <source>Текст отправлен по адресу %1, но не прочитан: нет ответа на %2 из %3 запросов</source>
        <translation>Text sent to address %1 but not read back: no answer to %2 of %3 requests</translation>
    </message>
    <message>
        <source>Текст отправлен по адресу %1, но прибор хранит «%2» — не то, что записано</source>
        <translation>Text sent to address %1, but the instrument holds “%2”: not what was written</translation>
    </message>
    <message>
        <source>Текст записан по адресу %1, прибор хранит: «%2»</source>
        <translation>Text written to address %1, the instrument holds: “%2”</translation>
    </message>
</context>
<context>
    <name>k5861::TFormVerification</name>
    <message>
        <source>Поверка</source>
        <translation>Verification</translation>
    </message>
    <message>
        <source>Значение, подаваемое на вход прибора; строка без значения не поверяется</source>
        <translation>The value applied to the instrument&apos;s input; a row without a value is not verified</translation>
    </message>
    <message>
        <source>Добавить точку</source>
        <translation>Add point</translation>
    </message>
    <message>
        <source>Ещё одна точка того же канала, что в выбранной строке</source>
        <translation>Another point on the channel of the selected row</translation>
    </message>
    <message>
        <source>Убрать точку</source>
        <translation>Remove point</translation>
    </message>
    <message>
        <source>Средство поверки: тип, номер, свидетельство</source>
        <translation>The reference standard: make, number, certificate</translation>
    </message>
    <message>
        <source>Измерить</source>
        <translation>Measure</translation>
    </message>
    <message>
        <source>Прочитать каждую точку при поданном эталоне (до калибровки)</source>
        <translation>Read each point with its reference applied (as found)</translation>
    </message>
    <message>
        <source>Калибровать</source>
        <translation>Calibrate</translation>
    </message>
    <message>
        <source>Откалибровать каналы негодных точек и прочитать все точки снова (после калибровки)</source>
        <translation>Calibrate the channels of the failed points and read every point again (as left)</translation>
    </message>
    <message>
        <source>Стоп</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Сохранить протокол</source>
        <translation>Save protocol</translation>
    </message>
    <message>
        <source>Протокол в PDF или HTML, запись в JSON</source>
        <translation>The protocol as PDF or HTML, the record as JSON</translation>
    </message>
    <message>
        <source>Прибор не опознан: «Старт» в главном окне или «Измерить» здесь опознает его</source>
        <translation>No instrument identified: &quot;Start&quot; in the main window or &quot;Measure&quot; here identifies it</translation>
    </message>
    <message>
        <source>%1; адрес %2, %3 бод</source>
        <translation>%1; address %2, %3 baud</translation>
    </message>
    <message>
        <source>Строка %1: эталонное значение «%2» — не число или ноль</source>
        <translation>Row %1: the reference &quot;%2&quot; is not a number or is zero</translation>
    </message>
    <message>
        <source>Впишите эталонное значение хотя бы одной точки</source>
        <translation>Type in the reference of one point at least</translation>
    </message>
    <message>
        <source>Порт занят опросом главного окна или диалогом: нажмите «Стоп» там</source>
        <translation>The port is held by the main window&apos;s poll or a dialog: press &quot;Stop&quot; there</translation>
    </message>
    <message>
        <source>Идёт поверка…</source>
        <translation>Verifying…</translation>
    </message>
    <message>
        <source>До калибровки: подайте %1 на вход %2.<byte value="xd"/>
Измерить?</source>
        <translation>As found: apply %1 to %2.<byte value="xd"/>
Measure?</translation>
    </message>
    <message>
        <source>Калибровка: подайте %1 на вход %2.<byte value="xd"/>
Калибровать?</source>
        <translation>Calibration: apply %1 to %2.<byte value="xd"/>
Calibrate?</translation>
    </message>
    <message>
        <source>После калибровки: подайте %1 на вход %2.<byte value="xd"/>
Измерить?</source>
        <translation>As left: apply %1 to %2.<byte value="xd"/>
Measure?</translation>
    </message>
    <message>
        <source>Прибор по адресу %1 не отвечает; ничего не измерено</source>
        <translation>The instrument at address %1 does not answer; nothing was measured</translation>
    </message>
    <message>
        <source>Ответил прибор другого вида; ничего не измерено. Впишите эталонные значения его точек</source>
        <translation>An instrument of another kind answered; nothing was measured. Type in the references of its points</translation>
    </message>
    <message>
        <source>Прибор опознан. Впишите эталонные значения точек и нажмите «Измерить»</source>
        <translation>Instrument identified. Type in the references of the points and press &quot;Measure&quot;</translation>
    </message>
    <message>
        <source>Протокол PDF (*.pdf);;Протокол HTML (*.html *.htm);;Запись JSON (*.json)</source>
        <translation>Protocol PDF (*.pdf);;Protocol HTML (*.html *.htm);;Record JSON (*.json)</translation>
    </message>
    <message>
        <source>имя файла должно кончаться на .pdf, .html или .json</source>
        <translation>the file name must end in .pdf, .html or .json</translation>
    </message>
    <message>
        <source>Протокол не записан в %1: %2</source>
        <translation>The protocol was not written to %1: %2</translation>
    </message>
    <message>
        <source>Протокол записан: %1</source>
        <translation>Protocol written: %1</translation>
    </message>
</context>
<context>
    <name>k5861::ValueRefusal</name>
    <message>
        <source>Значение &apos;%1&apos; слишком мало: прибор получил бы 0</source>
        <translation>Value &apos;%1&apos; is too small: the instrument would receive 0</translation>
    </message>
</context>
<context>
    <name>k5861::ui::HelpWindow</name>
    <message>
        <source>Клавиши главного окна:</source>
        <translation>Keys of the main window:</translation>
    </message>
    <message>
        <source>эта справка</source>
        <translation>this help</translation>
    </message>
    <message>
        <source>«Старт»: опознать прибор и начать опрос</source>
        <translation>“Start”: identify the instrument and poll it</translation>
    </message>
    <message>
        <source>«Стоп»: остановить обмен</source>
        <translation>“Stop”: stop the exchange</translation>
    </message>
    <message>
        <source>обзор линии: все приборы линии и их показания</source>
        <translation>line overview: every instrument of the line and its readings</translation>
    </message>
    <message>
        <source>тренд показаний</source>
        <translation>trend of the readings</translation>
    </message>
    <message>
        <source>монитор обмена и журнал показаний</source>
        <translation>traffic monitor and readings log</translation>
    </message>
    <message>
        <source>запись отсчётов АЦП в файл (амперметр, вольтметр, ваттметр, варметр)</source>
        <translation>ADC samples to a file (ammeter, voltmeter, wattmeter, varmeter)</translation>
    </message>
    <message>
        <source>Описание программы: файл README.md в исходных текстах; в установленном пакете документы лежат в /usr/share/doc/k5861, а «man k5861» описывает параметры.</source>
        <translation>The program is described in README.md among the sources; an installed package keeps its documents in /usr/share/doc/k5861, and “man k5861” describes the options.</translation>
    </message>
    <message>
        <source>Журналы: сообщения об ошибках программа пишет в стандартный поток ошибок (запуск из терминала: там же; из меню: журнал сеанса). Журнал показаний пишется в файл CSV, выбранный в мониторе обмена (F12) или параметром --log.</source>
        <translation>Logs: the program writes its error messages to the standard error stream (started from a terminal: there; from the menu: the session&apos;s journal). The readings log goes to the CSV file chosen in the traffic monitor (F12) or with --log.</translation>
    </message>
    <message>
        <source>Справка</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>поверка: точки прибора до и после калибровки, протокол в PDF, HTML, JSON</source>
        <translation>verification: the instrument&apos;s points as found and as left, the protocol as PDF, HTML, JSON</translation>
    </message>
</context>
</TS>
