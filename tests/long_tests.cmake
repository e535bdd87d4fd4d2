# The tests that take longest, with about how many seconds each takes: CTest starts them first
# when it has no times of an earlier run (a clean build folder), so that with two jobs the long
# ones are not left to run at the end. Once CTest has measured the tests, it goes by its own
# figures. A name not among the tests (on a build without that folder) is passed over.
#
# The shared Prometheus is started first (its fixture's cost is set where it is added); the tests
# that read it start once the long ones have ended, some seconds later, by when it has set up its
# targets (run alone, they wait for them).
set(k5861_long_tests
    ModbusCommand.ThreeKindsReadByMbpollAndPymodbusWithTheRefusals 1.2
    ModbusCommand.AKeptConnectionSeesTheLineVanishAndReturn 1.2
    ExchangeSimTest.IdentificationAtSlowMiddleAndFastRates 0.6
    PollOverLine.StrayBytesAfterAReplyShiftNothing 1.1
    ExchangeSimTest.ReplyInTwoPiecesIsAssembled 1
    ExportTest.ServesFromTheStartWithASilentAddressAndAMissingPort 0.9
    CliTest.FastPollSendsTheWindowsRequestsInTheWindowsOrder 0.9
    PipeTest.PollIntoHeadEndsCleanlyWhenHeadHasItsLines 0.9
    UserTextTest.PromptLeftAsIs_IsSentOneCharacterEvery200ms 0.8
    ExchangeSimTest.IncompleteReplyFails 0.7
    LineEngine.AnInstrumentGetsTheRequestsOfPollPacedAndFast 0.7
    ScanTest.QuickListsWhatTheSearchListsConfirmingEachAnswer 0.7
    OverviewTest.FindsEveryInstrumentAtItsRate 0.7
    ExchangeSimTest.VanishingPortFailsQuicklyAndStaysFailed 0.6
    ExportTest.MetricsAreServedOverTheLoopbackWhileThePollRuns 0.6
    SurveyTest.ASlowInstrumentIsCaughtByTheDefaultWaitAndOnlyConfirmedAnswersCount 0.6)
set(k5861_prometheus_tests
    PrometheusTest.ASilentInstrumentAndLostRepliesLeaveTheOthersPolled 2.8
    PrometheusTest.ReadingsDashboardAndAnExporterThatEnds 1.4
    PrometheusTest.AVanishedLineIsShownClosedAndReopened 0.8)
set(k5861_long_names)
while(k5861_long_tests)
  list(POP_FRONT k5861_long_tests name seconds)
  set_tests_properties(${name} PROPERTIES COST ${seconds})
  list(APPEND k5861_long_names ${name})
endwhile()
while(k5861_prometheus_tests)
  list(POP_FRONT k5861_prometheus_tests name seconds)
  set_tests_properties(${name} PROPERTIES COST ${seconds} DEPENDS "${k5861_long_names}")
endwhile()
