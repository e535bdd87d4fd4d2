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
    <name>k5861::ServiceDialog</name>
    <message>
        <source>Значение &apos;%1&apos; вне допустимого диапазона</source>
        <translation>Value &apos;%1&apos; is out of range</translation>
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
</context>
</TS>
