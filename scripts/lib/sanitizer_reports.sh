# Shared by the sanitizer stages: shows every report file a sanitizer left in the folder $1 and
# returns 1 when there is any. Reports come from runs whose standard error a case throws away
# as well, which their exit status alone would not always tell.
show_sanitizer_reports() {
  [ -n "$(ls -A "$1")" ] || return 0
  echo "sanitizer reports:"
  for report in "$1"/*; do
    echo "--- $report"
    cat "$report"
  done
  return 1
}
