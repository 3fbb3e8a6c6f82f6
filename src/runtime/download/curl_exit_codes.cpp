// The curl exit codes a download can end with, and their messages.
#include "runtime/download/curl_exit_codes.h"

// Maps the number to a string literal, so the pointer is never null and needs no freeing. Any
// number is accepted: a code of 0, passed when curl succeeded but the digest kept failing, gets
// the default text.
const char* curlExitCodeMessage(int code) {
    switch (code) {
        case 5: return "Could not resolve proxy.";
        case 6: return "Could not resolve host.";
        case 7: return "Failed to connect to host.";
        case 22: return "HTTP page not retrieved.";
        case 23: return "Write error. Could not write to local filesystem.";
        case 35: return "A TLS/SSL connect error.";
        case 47: return "Too many redirects.";
        case 51: return "The server's SSL/TLS certificate or SSH fingerprint failed verification.";
        case 60: return "Peer certificate cannot be authenticated with known CA certificates.";
        case 77: return "Problem with reading the SSL CA cert.";
        default: return "Unhandled exit status.";
    }
}
