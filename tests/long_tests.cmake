# The tests that take longest, with about how many seconds each takes: CTest starts them first
# when it has no times of an earlier run (a clean build folder), so that with two jobs the long
# ones are not left to run at the end. Once CTest has measured the tests, it goes by its own
# figures. A name not among the tests (on a build without that folder) is passed over.
set(k5861_long_tests
    PrometheusTest.ScrapedLinesShowReadingsSilenceAndAVanishedPort 11
    ModbusCommand.ThreeKindsReadByMbpollAndPymodbusWhileTheLineVanishesAndReturns 2
    ExchangeSimTest.IdentificationAtSlowMiddleAndFastRates 2
    PollOverLine.StrayBytesAfterAReplyShiftNothing 1
    CliTest.FastPollSendsTheWindowsRequestsInTheWindowsOrder 1
    ExchangeSimTest.ReplyInTwoPiecesIsAssembled 1
    ExportTest.TheLogFollowsTheLocale 1
    ExportTest.ServesFromTheStartWithASilentAddressAndAMissingPort 1
    PipeTest.PollIntoHeadEndsCleanlyWhenHeadHasItsLines 1
    SerialPortPosix.SilenceEndsOnTheTotalTimeout 1
    UserTextTest.PromptLeftAsIs_IsSentOneCharacterEvery200ms 1)
while(k5861_long_tests)
  list(POP_FRONT k5861_long_tests name seconds)
  set_tests_properties(${name} PROPERTIES COST ${seconds})
endwhile()
