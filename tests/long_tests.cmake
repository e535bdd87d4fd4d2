# The tests that take longest, with about how many seconds each takes: CTest starts them first
# when it has no times of an earlier run (a clean build folder), so that with two jobs the long
# ones are not left to run at the end. Once CTest has measured the tests, it goes by its own
# figures. A name not among the tests (on a build without that folder) is passed over.
set(k5861_long_tests
    PrometheusTest.ScrapedLinesShowReadingsSilenceAndAVanishedPort 11
    ModbusCommand.ThreeKindsReadByMbpollAndPymodbusWhileTheLineVanishesAndReturns 2.1
    ExchangeSimTest.IdentificationAtSlowMiddleAndFastRates 1.8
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
while(k5861_long_tests)
  list(POP_FRONT k5861_long_tests name seconds)
  set_tests_properties(${name} PROPERTIES COST ${seconds})
endwhile()
