#include "StatusCommand.h"

#include <ace/SOCK_Stream.h>

void StatusCommand::Execute() {
    if (connection_) connection_->close();
}
