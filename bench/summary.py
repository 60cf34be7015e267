"""Every item of the Google Benchmark JSON files in a folder: the median and
the minimum over its repetitions of its time and of each counter it reports,
as "median/minimum"."""
import glob
import json
import os
import statistics
import sys

# Fields of a run that are not measurements.
NOT_MEASURED = {
    "name", "run_name", "run_type", "repetitions", "repetition_index", "threads",
    "iterations", "real_time", "cpu_time", "time_unit", "family_index",
    "per_family_instance_index", "aggregate_name", "aggregate_unit", "label",
    "error_occurred", "error_message",
}


def figure(values):
    return f"{statistics.median(values):.3g}/{min(values):.3g}"


def main(folder):
    for path in sorted(glob.glob(os.path.join(folder, "*.json"))):
        name = os.path.basename(path)[:-5]
        try:
            with open(path, encoding="utf-8") as file:
                runs = json.load(file)["benchmarks"]
        except (OSError, ValueError, KeyError) as error:
            print(f"## {name}: unreadable ({error})")
            continue
        print(f"## {name}")
        items = {}
        for run in runs:
            if run.get("run_type") == "iteration":
                items.setdefault(run["run_name"], []).append(run)
        for item, repetitions in items.items():
            if any(r.get("error_occurred") for r in repetitions):
                print(f"- {item}: failed ({repetitions[0].get('error_message', '')})")
                continue
            unit = repetitions[0].get("time_unit", "ns")
            parts = [f"time {figure([r['real_time'] for r in repetitions])} {unit}"]
            for key in sorted(repetitions[0]):
                if key in NOT_MEASURED:
                    continue
                values = [r[key] for r in repetitions if isinstance(r.get(key), (int, float))]
                if values:
                    parts.append(f"{key} {figure(values)}")
            print(f"- {item}: " + ", ".join(parts))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
