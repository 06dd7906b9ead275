#pragma once
// The program's server connection class: the platform's connection as it stands, so that the
// connection module and the dialogs that test a connection name one class.

#include "SqlConnection.h"

class TMvSQLConnection : public mv::net::SqlConnection {
    Q_OBJECT
public:
    using mv::net::SqlConnection::SqlConnection;
};
