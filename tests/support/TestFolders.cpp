/*
 * Swaps TOLVAR_DATA_DIR to a temporary folder and back; a previously empty value comes back as
 * unset.
 */
#include "support/TestFolders.h"

ScopedDataFolder::ScopedDataFolder() : m_previous(qgetenv("TOLVAR_DATA_DIR"))
{
    qputenv("TOLVAR_DATA_DIR", QFile::encodeName(m_dir.path()));
}

ScopedDataFolder::~ScopedDataFolder()
{
    if (m_previous.isEmpty())
        qunsetenv("TOLVAR_DATA_DIR");
    else
        qputenv("TOLVAR_DATA_DIR", m_previous);
}
