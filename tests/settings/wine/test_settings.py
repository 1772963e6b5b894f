"""Update settings under wine: the accessors over real ini files (read with the system's
profile functions), values written by one process and read by another, the test-mode
registry values and the transient overrides."""
import datetime
import time
import unittest

import winharness as w

PROBE_EXE = "tests/settings/settings_probe.exe"
REG_KEY = r"HKCU\Software\Varnholt\Brisel\AutoUpdate"
MONTHS = ["JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"]


def day_stamp(day):
    return f"{day.day:02d}-{MONTHS[day.month - 1]}-{day.year:04d}"


def settings_seconds(moment):
    """Whole seconds since 30 December 1899 of a local date and time."""
    return (moment.date() - datetime.date(1899, 12, 30)).days * 86400 + moment.hour * 3600 + moment.minute * 60 + \
        moment.second


class SettingsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.h = w.Harness.from_environment()

    def setUp(self):
        self.work = self.h.work_dir("settings_" + self._testMethodName)
        self.original = self.work / "app.original"
        self.info = self.work / "app.info"

    def probe(self, *args, raw=False):
        prefix = [] if raw else [w.windows_path(self.work), "app.info", "app.original"]
        result = w._run(["wine", str(self.h.program(PROBE_EXE)), *prefix, *[str(a) for a in args]], self.h.env, 30,
                        cwd=str(self.work))
        self.assertEqual(result.returncode, 0, result.stdout)
        return w.name_values(result.stdout)

    def test_missing_files_give_every_default(self):
        got = self.probe("dump")
        expected = {
            "ProbeSecondsInterval": "0", "ProbeSecondsLast": "0", "__ProbeSecondsLast": "",
            "ReAskSecondsInterval": "0", "ReAskSecondsLast": "0", "VersionOriginal": "0", "OriginalStamp": "0",
            "OriginalProgramName": "", "TargetDir": "", "StartUpLink": "", "CheckforNewUpdateLink": "",
            "BtnText": "|&OK|&Cancel|&Yes|&No|&Abort|&Retry|&Ignore|", "Error": "Error", "Confirm": "Confirm",
            "Attention": "Attention", "CharSet": "0", "FontName": "Tahoma", "FontSize": "8",
            "s2": "", "s3": "File Download Aborted!", "s4": "File not Found!", "s5": "Unable to Download File!",
            "s11": "", "s31": "Downloading INFO File...", "s32": "Downloading UPDATE File...",
            "s33": "Downloading INFORM File...", "s34": "New Version", "s35": "Download",
            "DownloadURL_UPDATE": "", "SizeOfUpdateFile": "0", "RequestConfirmationBeforeDownload": "0",
            "RequestConfirmationBeforeInstall": "0", "BackgroundUpdate": "0", "ShutDownMethod": "",
            "VersionNew": "0", "NewStamp": "0", "ValidVersions": "", "AutoInform": "0", "SizeOfInformFile": "0",
            "AutoInformW": "360", "AutoInformH": "360", "AskBeforeCheck": "0", "TestMode": "0", "TestModeDate": "",
            "TestModeURL": "",
        }
        self.assertEqual({k: got[k] for k in expected}, expected)
        self.assertFalse(self.original.exists() or self.info.exists(), "reading must not create the files")

    def test_values_types_and_letter_case(self):
        long_text = "L" * 10300
        self.original.write_text(
            "[originalsetup]\r\nprobesecondsinterval=3600\r\nPROBESECONDSLAST=45356000\r\n"
            "ReAskSecondsInterval=soon\r\nVersionOriginal=5000000000\r\nStamp=-12\r\nProgramName=Widget Pro\r\n"
            "[Directories]\r\nTargetDir=C:\\Widget\r\nSharedDir=C:\\Shared\r\nAuxiliaryDir=C:\\Aux\r\n"
            "[UnInstall]\r\nStartUpLink=C:\\s.lnk\r\nCheckforNewUpdateLink=C:\\c.lnk\r\n"
            "[MsgBox]\r\nBtnText=|OK|Abbrechen|\r\nError=Fehler\r\nCharSet=abc\r\nFontSize=12\r\n"
            f"[AutoUpdate]\r\ns2=No connection\r\ns3=\r\ns11={long_text}\r\n")
        self.info.write_text(
            "[NewSetup]\r\nDownloadURL_UPDATE=http://127.0.0.1/up\r\nNameOfUpdateFile=new.exe\r\n"
            "SizeOfUpdateFile=123456789012\r\nRequestConfirmationBeforeDownload=yes\r\n"
            "RequestConfirmationBeforeInstall=1\r\nRequestConfirmationBeforeInstallForce= 1 \r\n"
            "BackgroundUpdate=0\r\nShutDownMethod=Using WM_CLOSE\r\nRestartProcess=1\r\nInformFinish=true\r\n"
            "RunningProcess=<InstallDir>widget.exe\r\nProgramName=Widget 2\r\nVersionNew=2048\r\nStamp=77\r\n"
            "ValidVersions=1024,1536\r\nRemoveStartUpShortcut=1\r\n"
            "[general]\r\nautoinform=1\r\n"
            f"[AutoInform]\r\nDownloadURL_INFORM=http://x/\r\nNameOfInformFile=n.txt\r\nSizeOfInformFile={'9' * 10300}\r\n"
            "AutoInformH=500\r\n")
        got = self.probe("dump")
        expected = {
            "ProbeSecondsInterval": "3600", "ProbeSecondsLast": "45356000",
            "ReAskSecondsInterval": "0",           # not a number: the default
            "VersionOriginal": "0",                # does not fit 32 bits: the default
            "OriginalStamp": "-12", "OriginalProgramName": "Widget Pro",
            "TargetDir": r"C:\Widget", "SharedDir": r"C:\Shared", "AuxiliaryDir": r"C:\Aux",
            "StartUpLink": r"C:\s.lnk", "CheckforNewUpdateLink": r"C:\c.lnk",
            "BtnText": "|OK|Abbrechen|", "Error": "Fehler", "Confirm": "Confirm", "CharSet": "0", "FontSize": "12",
            "s2": "No connection", "s3": "",       # present but empty: empty, not the built-in text
            "s11": long_text[:10240],              # read into 10,241 characters at most
            "DownloadURL_UPDATE": "http://127.0.0.1/up", "NameOfUpdateFile": "new.exe",
            "SizeOfUpdateFile": "123456789012",
            "RequestConfirmationBeforeDownload": "0",  # "yes" is not "1"
            "RequestConfirmationBeforeInstall": "1", "RequestConfirmationBeforeInstallForce": "1",
            "BackgroundUpdate": "0", "ShutDownMethod": "Using WM_CLOSE", "RestartProcess": "1",
            "InformFinish": "0", "RunningProcess": "<InstallDir>widget.exe", "NewProgramName": "Widget 2",
            "VersionNew": "2048", "NewStamp": "77", "ValidVersions": "1024,1536", "RemoveStartUpShortcut": "1",
            "RemoveCheckForNewUpdateShortcut": "0", "AutoInform": "1", "DownloadURL_INFORM": "http://x/",
            "NameOfInformFile": "n.txt", "SizeOfInformFile": "0", "AutoInformW": "360", "AutoInformH": "500",
        }
        self.assertEqual({k: got[k] for k in expected}, expected)
        self.assertEqual(self.probe("text", "s2", "fallback")["text"], "No connection")
        self.assertEqual(self.probe("text", "s99", "fallback")["text"], "fallback")
        self.assertEqual(self.probe("text", "S4", "-")["text"], "File not Found!")

    def test_overrides_replace_the_flags_of_the_update_info_file(self):
        self.info.write_text("[NewSetup]\r\nRequestConfirmationBeforeDownload=1\r\nRequestConfirmationBeforeInstall=1\r\n"
                             "BackgroundUpdate=1\r\nRestartProcess=0\r\n")
        got = self.probe("overrides", "|1|0|255|255|255|255|255|255|", "dump")
        self.assertEqual(got["AskBeforeCheck"], "1")
        self.assertEqual(got["RequestConfirmationBeforeDownload"], "0")  # off whatever the file says
        self.assertEqual((got["RequestConfirmationBeforeInstall"], got["BackgroundUpdate"], got["RestartProcess"]),
                         ("1", "1", "0"))
        all_set = self.probe("overrides", "|0|1|0|0|1|1|1|1|", "dump")
        self.assertEqual([all_set[k] for k in ["AskBeforeCheck", "RequestConfirmationBeforeDownload",
                                               "RequestConfirmationBeforeInstall", "BackgroundUpdate",
                                               "InformFinish", "RestartProcess",
                                               "RequestConfirmationBeforeDownloadForce",
                                               "RequestConfirmationBeforeInstallForce"]],
                         ["0", "1", "0", "0", "1", "1", "1", "1"])

    def test_written_values_are_read_by_another_process_and_by_the_system(self):
        self.original.write_text("[OriginalSetup]\r\nProgramName=Widget\r\n")
        last = 45356 * 86400 + 7 * 3600 + 8 * 60 + 9
        got = self.probe("set", "ProbeSecondsInterval", "-1", "set", "ProbeSecondsLast", last,
                         "set", "ReAskSecondsInterval", 86400, "set", "ReAskSecondsLast", last + 86400 + 3600,
                         "set", "VersionOriginal", 1536, "set", "Stamp", 99, "dump")
        self.assertEqual((got["ProbeSecondsInterval"], got["VersionOriginal"]), ("-1", "1536"))  # at once
        again = self.probe("dump")
        expected = {"ProbeSecondsInterval": "-1", "ProbeSecondsLast": str(last),
                    "__ProbeSecondsLast": "05-MAR-2024 07:08:09", "ReAskSecondsInterval": "86400",
                    "ReAskSecondsLast": str(last + 90000), "__ReAskSecondsLast": "06-MAR-2024 08:08:09",
                    "VersionOriginal": "1536", "OriginalStamp": "99", "OriginalProgramName": "Widget"}
        self.assertEqual({k: again[k] for k in expected}, expected)
        raw = self.probe("rawini", w.windows_path(self.original), "ORIGINALSETUP", "__probesecondslast", raw=True)
        self.assertEqual(raw["value"], "05-MAR-2024 07:08:09")
        text = self.original.read_text()
        self.assertIn(f"ProbeSecondsLast={last}\n", text)
        self.assertIn("Stamp=99", text)
        self.assertFalse(self.info.exists(), "setters write the original-setup file only")

    def test_test_mode_from_the_registry(self):
        today = datetime.date.today()
        self.h.reg_add(REG_KEY, "TestMode", "1")
        self.h.reg_add(REG_KEY, "TestModeDate", day_stamp(today))
        self.h.reg_add(REG_KEY, "TestModeURL", r"\\server\updates")
        try:
            got = self.probe("dump", "testmode", today.year, today.month, today.day)
            self.assertEqual((got["TestMode"], got["TestModeDate"], got["TestModeURL"], got["active"]),
                             ("1", day_stamp(today), r"\\server\updates", "1"))
            yesterday = today - datetime.timedelta(days=1)
            self.assertEqual(self.probe("testmode", yesterday.year, yesterday.month, yesterday.day)["active"], "0")
            # A 32-bit number is read as its decimal text.
            self.h.reg_add(REG_KEY, "TestMode", "1", "REG_DWORD")
            self.assertEqual(self.probe("testmode", today.year, today.month, today.day)["active"], "1")
            self.h.reg_add(REG_KEY, "TestMode", "0")
            self.assertEqual(self.probe("testmode", today.year, today.month, today.day)["active"], "0")
        finally:
            w._run(["wine", "reg", "delete", REG_KEY, "/f"], self.h.env, 60, cwd=str(self.work))

    def test_now_in_settings_seconds(self):
        before = settings_seconds(datetime.datetime.now())
        got = self.probe("now")
        after = settings_seconds(datetime.datetime.now())
        self.assertTrue(before - 1 <= int(got["seconds"]) <= after + 1, (before, got, after))


if __name__ == "__main__":
    unittest.main()
