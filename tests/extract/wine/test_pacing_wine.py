"""How the stub paces a run under wine, measured from the times at which its trace lines
(and the test engine's) reach the trace viewer: a visible run shows its window and keeps
the pauses that let a person see it; a hidden run takes the same steps in the same order
without a pause of its own. An engine whose exit code is STILL_ACTIVE (259) still ends
the wait."""
import unittest

import testpackages as tp

# The steps of a run of a tiny package, in order (a fragment of each trace line).
STEPS = (" ==== STUB START ====> ", " ==== ThisIs_AutoUpdateProg=FALSE", "========= ForegroundOp=",
         "FileInfo.FilesCount=", "FileLen=", "UnCompressTime: ", " ==== WinExec(Engine.exe) >>",
         "testengine: start", "testengine: exit 4", "- wm_Destroy -", " ==== STUB END ====> ")
# The visible run's pauses between two steps, in ms: the first timer step, before the
# extraction, after it (with the half second after "UnCompressTime"), after the engine's
# start and after its dialog window has gone.
VISIBLE_PAUSES = {(STEPS[1], STEPS[2]): 1000, (STEPS[2], STEPS[3]): 1000, (STEPS[5], STEPS[6]): 1500,
                  (STEPS[6], STEPS[9]): 2000, (STEPS[8], STEPS[9]): 1000}
CLOCK_SLACK_MS = 5  # the stub's waits count whole milliseconds
# A hidden run has no pause of its own as long as this. What a gap holds besides a pause
# is work (wine starting its window system or a process, the extraction), which a loaded
# machine stretches: so each gap of the hidden runs (at its smallest) is held against the
# work between the same two steps of the visible runs, that is their gap less its pause
# (at its smallest). After the engine's end the visible run's pause depends on when its
# half-second look came, so that gap is held against nothing but the limit. The start of
# the engine's process is the system's: the stub's waits after it run beside it and show
# in the gap after the engine's end.
NO_PAUSE_MS = 100
ROUNDS = 3


def timeline(timed):
    return "\n".join(f"{ms:10.1f}  {text}" for ms, text in timed)


class PacingTest(tp.StubTest):
    work_prefix = "pacing_"

    def tiny_package(self, **settings):
        files = tp.engine_folder(self.h, self.work / "files", report=self.report, trace=1, **settings)
        (files / "readme.txt").write_text("a tiny package\r\n")
        return tp.build(self.h, files, self.work / "setup.exe", "--engine", "testengine.exe")

    def step_times(self, timed):
        """The time of each step, found in order in the trace."""
        at, times = 0, {}
        for step in STEPS:
            found = next((i for i in range(at, len(timed)) if step in timed[i][1]), None)
            self.assertIsNotNone(found, f"no {step!r} after line {at}:\n{timeline(timed)}")
            times[step] = timed[found][0]
            at = found + 1
        return times

    def visible_run(self, exe):
        with self.h.trace_viewer() as viewer:
            stub = self.h.start_stub(exe, "")
            try:
                self.h.find_window(name="^Brisel Installation Suite$", timeout=30)
                self.assertEqual(stub.wait(60), 4)
            finally:
                if stub.poll() is None:
                    stub.kill()
        self.assertEqual(tp.Report(self.report)["show"], "1")
        return viewer.timed_lines()

    def hidden_run(self, exe):
        with self.h.trace_viewer() as viewer:
            self.assertEqual(self.h.run_stub(exe, "/hide", timeout=60), 4)
        self.assertEqual(tp.Report(self.report)["show"], "0")
        timed = viewer.timed_lines()
        self.assertEqual(len(timed), len(STEPS), "no other lines:\n" + timeline(timed))
        return timed

    def test_hidden_run_leaves_out_the_pauses_a_visible_run_keeps(self):
        exe = self.tiny_package(exit=4)
        work, hidden, timelines = {}, {}, []
        pairs = list(zip(STEPS, STEPS[1:]))
        for _ in range(ROUNDS):
            timed = self.visible_run(exe)
            timelines.append("visible:\n" + timeline(timed))
            times = self.step_times(timed)
            for (first, second), pause in VISIBLE_PAUSES.items():
                self.assertGreaterEqual(times[second] - times[first], pause - CLOCK_SLACK_MS,
                                        f"{first!r} to {second!r}:\n{timelines[-1]}")
            for first, second in pairs:
                gap = times[second] - times[first] - VISIBLE_PAUSES.get((first, second), 0)
                work[first, second] = min(gap, work.get((first, second), gap))

            timed = self.hidden_run(exe)
            timelines.append("hidden:\n" + timeline(timed))
            times = self.step_times(timed)
            for first, second in pairs:
                gap = times[second] - times[first]
                hidden[first, second] = min(gap, hidden.get((first, second), gap))

        for first, second in pairs:
            if first == STEPS[6]:
                continue  # the engine's process starting
            allowed = NO_PAUSE_MS + (0 if first == STEPS[8] else max(0.0, work[first, second]))
            self.assertLess(hidden[first, second], allowed,
                            f"a pause between {first!r} and {second!r}:\n" + "\n\n".join(timelines))

    def test_engine_exit_code_259_ends_the_wait(self):
        exe = self.tiny_package(exit=259)
        for run, args in (("hidden", "/hide"), ("visible", "")):
            with self.subTest(run):
                # The exit code reaches Linux as its low eight bits.
                self.assertEqual(self.h.run_stub(exe, args, timeout=60), 259 & 0xFF)


if __name__ == "__main__":
    unittest.main()
