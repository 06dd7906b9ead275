#pragma once
// A server class ("TSMProjeto") on the shared SqlConnection: the providers of that class, each a
// mv::data::Provider a dataset can stand on. Every call opens the connection when it is closed.

#include "DataPacket.h"
#include "PacketCodec.h"
#include "Provider.h"
#include "SqlConnection.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <memory>
#include <mutex>

namespace mv::net {

class ProviderConnection : public QObject {
    Q_OBJECT
public:
    explicit ProviderConnection(QObject* parent = nullptr);

    QString serverClassName() const { return m_serverClassName; }
    void setServerClassName(const QString& name) { m_serverClassName = name; }
    SqlConnection* connection() const { return m_connection; }
    void setConnection(SqlConnection* connection) { m_connection = connection; }

    mv::data::DataPacket getRecords(const QString& provider, const QString& commandText,
                                    const mv::data::Params& params, int packetRecords);
    /// getRecords with the rows decoded straight into typed columns (DataPacket::columns), every
    /// block of the answer gathered into them, for a dataset that loads the packet itself.
    mv::data::DataPacket fetchRecords(const QString& provider, const QString& commandText,
                                      const mv::data::Params& params, int packetRecords);
    mv::data::ApplyResult applyUpdates(const QString& provider, const mv::data::Delta& delta, int maxErrors);
    /// Returns the number of rows the command changed.
    qint64 execute(const QString& provider, const QString& commandText, const mv::data::Params& params);

    /// The provider seam for a dataset bound to `provider` of this class; it follows this
    /// object's connection, and raises EDatabaseError once this object is gone.
    std::unique_ptr<mv::data::Provider> provider(const QString& provider);

private:
    SqlConnection& requireConnection() const;
    QCborMap request(const char* op, const QString& provider) const;
    mv::data::DataPacket records(const QString& provider, const QString& commandText, const mv::data::Params& params,
                                 int packetRecords, mv::data::RowForm form);

    QString m_serverClassName;
    QPointer<SqlConnection> m_connection;
    // The last packet head per provider: named in the next request, so a server that would send
    // the very same head leaves it out.
    std::mutex m_headsMutex;
    QHash<QString, mv::data::PacketHead> m_heads;
};

} // namespace mv::net
