#pragma once
// The transport filters of a connection, read from the "Filters" connection parameter
// ({"PC1":{"Key":"..."},"ZLibCompression":{"CompressMoreThan":"1024"}}).

#include <QString>

namespace mv::net {

struct FilterSettings {
    QString transportKey;      ///< the PC1 filter's key; empty: no PC1 filter
    int compressMoreThan = -1; ///< negative: no compression filter

    /// The connection proves the transport key (always, when the PC1 filter is on).
    bool provesKey() const { return !transportKey.isEmpty(); }

    /// Parses the Filters text; raises mv::Exception for text that is not such an object.
    static FilterSettings fromFiltersText(const QString& text);
    /// The Filters text as the connection module writes it: compact, PC1 first.
    static QString filtersText(const QString& transportKey, int compressMoreThan = 1024);
};

} // namespace mv::net
