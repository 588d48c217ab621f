"""The verdicts of the benchmark's tables, and their closing count.

A figure repeated over rounds or repetitions is judged by its median and its own spread,
half its interquartile range: "met" when the median is under the target by at least that
spread, "MISSED" when it is over the target by more than that spread (whatever its 10th
percentile says), "within noise" otherwise. The interquartile range, not the 10th to 90th
percentile that the tables show, because one preempted repetition in nine moves the outer
percentiles a long way on a loaded machine and the quartiles little: so a cell more than a
few percent from its target gets the same verdict from run to run. A figure measured once
is met or MISSED."""
import statistics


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

    def judge(self, values, target, what):
        """The verdict of a figure repeated as values, against a highest allowed value; none
        without a target."""
        if target is None:
            return ""
        median = statistics.median(values)
        quartiles = statistics.quantiles(values, n=4, method="inclusive") if len(values) > 1 else [median] * 3
        noise = (quartiles[2] - quartiles[0]) / 2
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
