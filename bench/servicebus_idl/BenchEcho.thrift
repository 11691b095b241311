// A bare echo service for the service bus's benchmark: the same server,
// transport and protocol as the bus, without multiplexing or records, so the
// cost of the bus's own layers shows against it.

namespace cpp KoraBench

service BenchEcho {
  binary echo(1: binary data)
}
