# PASS/FAIL bookkeeping for the shell end-to-end tests. Sourced; after it:
#   check NAME COMMAND...   runs the command, prints "PASS: NAME" or "FAIL: NAME"
#   finish                  prints "N passed, M failed" and exits non-zero on a failure
passed=0
failed=0

check() {
    local name=$1
    shift
    if "$@"; then
        echo "PASS: $name"
        passed=$((passed + 1))
    else
        echo "FAIL: $name"
        failed=$((failed + 1))
    fi
}

finish() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    exit
}
