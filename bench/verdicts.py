"""The verdicts of the benchmark's tables, and their closing count.

A figure repeated over rounds or repetitions is judged by its median and its own spread,
half the width from its 10th to its 90th percentile: "met" when the median is under the
target by at least that spread, "MISSED" when it is over the target by more than that
spread (whatever its 10th percentile says), "within noise" otherwise. So a cell far from its
target gets the same verdict from run to run, and only one within its own noise of the
target may change. A figure measured once is met or MISSED."""


class Verdicts:
    """Every verdict given, for the closing count."""

    def __init__(self):
        self.counts = {"met": 0, "MISSED": 0, "within noise": 0}
        self.missed = []

    def _count(self, verdict, what):
        self.counts[verdict] += 1
        if verdict == "MISSED":
            self.missed.append(what)
            return "**MISSED**"
        return verdict

    def judge(self, median, low, high, target, what):
        """The verdict of a figure with that median and spread (p10 low, p90 high), against a
        highest allowed value; none without a target."""
        if target is None:
            return ""
        noise = (high - low) / 2
        if median + noise <= target:
            return self._count("met", what)
        if median - noise > target:
            return self._count("MISSED", what)
        return self._count("within noise", what)

    def judge_value(self, ok, what):
        """The verdict of a goal that one figure meets or not."""
        return self._count("met" if ok else "MISSED", what)

    def closing_line(self):
        c = self.counts
        return (f"Verdicts: {c['met']} met, {c['MISSED']} MISSED, {c['within noise']} within noise."
                + ("" if not self.missed else " MISSED: " + "; ".join(self.missed) + "."))
