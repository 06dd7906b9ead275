#pragma once
// The client's build number: the version texts show it and the connection sends it to the server.

constexpr int ZM_BUILD_NUMBER = 50;
