// Picks the store for a database address.
#include "server/store.h"

std::unique_ptr<Store> open_store(const std::string &database, int connections) {
  if (database.starts_with("postgresql://") || database.starts_with("postgres://")) {
    return open_postgres_store(database, connections);
  }
  return open_sqlite_store(database, connections);
}
