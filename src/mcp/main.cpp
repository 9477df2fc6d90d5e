/*
 * Hands the program's arguments to Server::main and exits with its status.
 */
#include "mcp/server.h"

int main(int argc, char** argv) { return quillory::mcp::Server::main(argc, argv); }
