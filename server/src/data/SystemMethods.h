#pragma once
// The system class's methods: KeepAlive, GetIncremento and the attachment methods. Their bodies
// only see a CallContext, so tests run them with a context of their own.

namespace srv {

class ConnectionPool;
class MethodRegistry;
class ProviderRegistry;
class Schema;
struct DataLimits;

/// The pool, schema, providers and limits must outlive the registry's use.
void registerSystemMethods(MethodRegistry& registry, ConnectionPool& pool, const Schema& schema,
                           const ProviderRegistry& providers, const DataLimits& limits);

} // namespace srv
