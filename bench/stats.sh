# The figures every benchmark script reports. Sourced, not run.

# The median of the numbers on standard input, one a line (blank lines skipped); of an even
# count, the mean of the middle two, truncated so that shell arithmetic can take it. Prints
# nothing when there are none.
median() {
  sort -n | awk 'NF { v[++n] = $1 }
    END { if (n) print (n % 2) ? v[(n + 1) / 2] : int((v[n / 2] + v[n / 2 + 1]) / 2) }'
}
