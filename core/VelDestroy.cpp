/*
 * Keeps an error's text as UTF-8, which message() decodes again.
 */
#include "core/VelDestroy.h"

VelError::VelError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}
