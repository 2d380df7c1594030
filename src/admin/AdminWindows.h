#pragma once

// Registers the windows of database administration with the shell's window registry: the
// lock-server and audit-server windows on both job paths, the table refresh, the
// multi-installation manager and the installation records.
void registerAdminWindows();
