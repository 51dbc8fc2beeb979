"""What the Python end-to-end scripts share: a decorator that collects the cases and a
runner that gives each case a temporary folder and prints "N passed, M failed"."""
import tempfile
import traceback


def collector(results):
    """A decorator that appends each case function to results."""
    def case(fn):
        results.append(fn)
        return fn
    return case


def run_cases(results):
    passed = failed = 0
    for fn in results:
        with tempfile.TemporaryDirectory() as tmp:
            try:
                fn(tmp)
                passed += 1
                print("ok   " + fn.__name__)
            except Exception:
                failed += 1
                print("FAIL " + fn.__name__)
                traceback.print_exc(limit=2)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0
