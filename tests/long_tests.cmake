# Read by ctest after the test programs have listed their tests: the longest tests start first, so that
# the run does not end with one of them alone on a core while the others idle. Without a cost history
# (a clean clone) ctest starts the tests in the order they were listed, where these come late. The costs
# are seconds of a run on two cores; a name that no longer exists is ignored, so keep the list in step
# when a long test is renamed or split. The tests under X are given theirs in tests/CMakeLists.txt.
set_tests_properties(UiWalk.EveryVisibleActionIsLabelledGermanAndDoesSomething PROPERTIES COST 25)
set_tests_properties(ReceiveRun.KilledRunsFileEveryMessageOnce PROPERTIES COST 19)
set_tests_properties(FlagActionsImap.TenThousandFlagsGoInOneStoreWithRanges PROPERTIES COST 12)
set_tests_properties(TlsKindSrv.AccountTestFindsTheKind PROPERTIES COST 10)
set_tests_properties(TlsKindSrv.SilentServerIsTakenForImplicitTls
                     SendKill.KilledSendsNeitherDoubleNorDrop
                     ProgramEndWithIdle.CloseAndUserChangeEndIdleBeforeTheProcessExits
                     PROPERTIES COST 9)
set_tests_properties(PreviewFixture.LinksOpenNothingUnasked PROPERTIES COST 8)
set_tests_properties(TlsKindSrv.StoredKindDecidesOnAnyPort
                     AccountWizardSrv.TheTlsKindTheTestFoundIsSaved
                     "Parts/ActionKillTimed.TimedKillsLoseNoMessage/FromRun15  # GetParam() = 15"
                     PROPERTIES COST 7)
set_tests_properties(TreePane.KilledAtEachStepOfAMoveLosesNothing
                     TlsKindSrv.AccountTestOnASilentServerReportsItsCertificate
                     "Parts/ActionKillTimed.TimedKillsLoseNoMessage/FromRun0  # GetParam() = 0"
                     "Parts/ActionKillTimed.TimedKillsLoseNoMessage/FromRun5  # GetParam() = 5"
                     "Parts/ActionKillTimed.TimedKillsLoseNoMessage/FromRun10  # GetParam() = 10"
                     "Changes/MasterKeysKill.AKillAtAnyStepOfAPasswordChangeLosesNoKey/Changed  # GetParam() = Changed"
                     Instance.AnotherUserCannotHandOver
                     ImapSyncTest.StartsDuringALongSyncAreTakenOverNotCut
                     PROPERTIES COST 6)
set_tests_properties("Changes/MasterKeysKill.AKillAtAnyStepOfAPasswordChangeLosesNoKey/Set  # GetParam() = Set"
                     "Changes/MasterKeysKill.AKillAtAnyStepOfAPasswordChangeLosesNoKey/Removed  # GetParam() = Removed"
                     WindowStays.TheOutlookImportSaysWhatItFiled
                     UiWalk.TheReminderWaitsBelowAQuestionAndThenComesToTheFront
                     Smime.EncryptedMailNamesNoBccRecipient
                     ProgramEndWithIdle.SigtermEndsTheRealProgramWithExitCodeZero
                     ImapEngineTest.ServerWithoutIdleGetsNoIdle
                     ImapAccountPage.NewRenameAndDeleteActOnTheServer
                     EditorWindowTest.LongDraftIsReadWholeLineForLine
                     EditorSmime.UntrustedOrExpiredRecipientCertificateIsRefused
                     EditorChoices.ControlsFollowTheWindow
                     PROPERTIES COST 5)
# Unit tests that are short in the first pass but long under the sanitizers, whose pass runs alone at
# the end of the test command: seconds of that pass on two cores.
set_tests_properties(ImapParser.TokenCountIsBounded PROPERTIES COST 10)
set_tests_properties(FolderDamage.KilledAppendsHideNoMail
                     HostileServer.EveryCaseEndsInAnErrorWithinItsDeadline
                     ZipRestoreTest.DamagedOrOversizedZipIsAnError
                     Spool.KilledBatchFilingFilesEveryMessageOnce
                     Spool.KilledFilingFilesEveryMessageOnce
                     Spool.ImportKilledWhileFilingEndsWithEveryMessageOnceAndItsReadMark
                     PROPERTIES COST 5)
set_tests_properties(ListSorting.GermanSubjectOrderAndStableTiesSmallAndLarge
                     OutlookReaderBounds.AFolderListWithoutEndIsRefused
                     FolderArchiveTest.RestoreStopsAtTheFolderFileLimitAndSaysHowFar
                     Contacts.GlobalBookMovesOnlyIntoAnEmptyPlaceAndIsLocked
                     PROPERTIES COST 4)
