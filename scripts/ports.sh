# Sourced by scripts/run: the ports of the loopback address.

# Whether something listens on the port of 127.0.0.1.
port_taken() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# The first port from FIRST to LAST on which nothing listens; fails (status 1, nothing printed) when there is none.
first_free_port() {
  local candidate
  for candidate in $(seq "$1" "$2"); do
    if ! port_taken "$candidate"; then
      echo "$candidate"
      return 0
    fi
  done
  return 1
}
