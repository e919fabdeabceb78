#include "planner/hashtable.h"

#include "planner/cell.h"

// The planner's selection store is compiled once here.
template class hash_space::HashTable<Cell>;
