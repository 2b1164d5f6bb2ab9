#include "lab/session/TlsDiagnosis.h"

#include "text/TerminalText.h"

#include <openssl/bio.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace kxsys::lab {
namespace {

constexpr size_t kNameWidth = 80;

template <class T, void (*Free)(T *)> struct Freer {
    void operator()(T *object) const { Free(object); }
};
using Context = std::unique_ptr<SSL_CTX, Freer<SSL_CTX, SSL_CTX_free>>;
using Connection = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;
using Store = std::unique_ptr<X509_STORE, Freer<X509_STORE, X509_STORE_free>>;
using StoreContext = std::unique_ptr<X509_STORE_CTX, Freer<X509_STORE_CTX, X509_STORE_CTX_free>>;
using Memory = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;

void freeNames(GENERAL_NAMES *names) { GENERAL_NAMES_free(names); }
using Names = std::unique_ptr<GENERAL_NAMES, Freer<GENERAL_NAMES, freeNames>>;

std::string ipText(const ASN1_OCTET_STRING *address) {
    const unsigned char *bytes = ASN1_STRING_get0_data(address);
    const int length = ASN1_STRING_length(address);
    if (length == 4)
        return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
               std::to_string(bytes[3]);
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < length; ++i) {
        if (i > 0 && i % 2 == 0)
            text += ':';
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0xF];
    }
    return text;
}

std::string commonName(const X509_NAME *name) {
    char text[256] = {};
    if (X509_NAME_get_text_by_NID(const_cast<X509_NAME *>(name), NID_commonName, text, sizeof text) < 0)
        return "(no name)";
    return terminalText(text, kNameWidth);
}

// The names a certificate is for: its subject alternative names, else its common name.
std::string namesOf(X509 *certificate) {
    Names names(static_cast<GENERAL_NAMES *>(X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr)));
    std::string text;
    for (int i = 0; names && i < sk_GENERAL_NAME_num(names.get()); ++i) {
        const GENERAL_NAME *name = sk_GENERAL_NAME_value(names.get(), i);
        std::string one;
        if (name->type == GEN_DNS)
            one = terminalText(std::string_view(reinterpret_cast<const char *>(ASN1_STRING_get0_data(name->d.dNSName)),
                                                size_t(ASN1_STRING_length(name->d.dNSName))),
                               kNameWidth);
        else if (name->type == GEN_IPADD)
            one = ipText(name->d.iPAddress);
        if (!one.empty())
            text += (text.empty() ? "" : ", ") + one;
    }
    return text.empty() ? commonName(X509_get_subject_name(certificate)) : text;
}

std::string timeText(const ASN1_TIME *time) {
    Memory memory(BIO_new(BIO_s_mem()));
    if (!memory || ASN1_TIME_print(memory.get(), time) != 1)
        return "(unknown)";
    char *data = nullptr;
    const long length = BIO_get_mem_data(memory.get(), &data);
    return std::string(data, size_t(length));
}

bool isAddress(const std::string &host) {
    return host.find_first_not_of("0123456789.") == std::string::npos || host.find(':') != std::string::npos;
}

std::string describe(int error, X509 *leaf, X509 *failing, const std::string &host) {
    const std::string broker = "the broker's certificate";
    switch (error) {
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return broker + " is for " + namesOf(leaf) + ", not " + terminalText(host, kNameWidth);
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return (failing == leaf ? broker : "the certificate of " + commonName(X509_get_subject_name(failing))) +
               " expired on " + timeText(X509_get0_notAfter(failing));
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return (failing == leaf ? broker : "the certificate of " + commonName(X509_get_subject_name(failing))) +
               " is valid only from " + timeText(X509_get0_notBefore(failing));
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        return broker + " is self-signed (" + commonName(X509_get_subject_name(leaf)) +
               ") and not among the trusted certificates";
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN: // the broker sent its CA along
        return broker + " is signed by " + commonName(X509_get_subject_name(failing)) +
               ", a CA the trusted certificates do not hold (--tls-ca)";
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return broker + " is signed by " + commonName(X509_get_issuer_name(failing)) +
               ", a CA the trusted certificates do not hold (--tls-ca)";
    default: break;
    }
    return broker + " did not verify: " + X509_verify_cert_error_string(error);
}

std::optional<std::string> diagnose(const std::string &host, uint16_t port, const TrustedCertificates &trusted,
                                    bool &reached) {
    reached = false;
    Context context(SSL_CTX_new(TLS_client_method()));
    if (!context)
        return std::nullopt;
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_NONE, nullptr); // only to see what the broker presents
    Connection connection(BIO_new_ssl_connect(context.get()));
    if (!connection)
        return std::nullopt;
    const std::string address = (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
    BIO_set_conn_hostname(connection.get(), address.c_str());
    SSL *ssl = nullptr;
    BIO_get_ssl(connection.get(), &ssl);
    if (ssl == nullptr)
        return std::nullopt;
    if (!isAddress(host))
        SSL_set_tlsext_host_name(ssl, host.c_str());
    if (BIO_do_connect(connection.get()) <= 0 || BIO_do_handshake(connection.get()) <= 0)
        return std::nullopt;
    reached = true;
    X509 *leaf = SSL_get0_peer_certificate(ssl);
    STACK_OF(X509) *chain = SSL_get_peer_cert_chain(ssl);
    if (leaf == nullptr)
        return std::nullopt;

    Store store(X509_STORE_new());
    if (!store ||
        X509_STORE_load_locations(store.get(), trusted.file.empty() ? nullptr : trusted.file.c_str(),
                                  trusted.folder.empty() ? nullptr : trusted.folder.c_str()) != 1)
        return std::nullopt;
    StoreContext verify(X509_STORE_CTX_new());
    if (!verify || X509_STORE_CTX_init(verify.get(), store.get(), leaf, chain) != 1)
        return std::nullopt;
    X509_VERIFY_PARAM *parameters = X509_STORE_CTX_get0_param(verify.get());
    if (isAddress(host))
        X509_VERIFY_PARAM_set1_ip_asc(parameters, host.c_str());
    else
        X509_VERIFY_PARAM_set1_host(parameters, host.c_str(), host.size());
    if (X509_verify_cert(verify.get()) == 1)
        return std::nullopt;
    const int error = X509_STORE_CTX_get_error(verify.get());
    X509 *failing = X509_STORE_CTX_get_current_cert(verify.get());
    return describe(error, leaf, failing == nullptr ? leaf : failing, host);
}

} // namespace

// A broker that just closed a failed handshake may refuse the next one for a moment: a few tries.
std::optional<std::string> certificateProblem(const std::string &host, uint16_t port,
                                              const TrustedCertificates &trusted) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        bool reached = false;
        std::optional<std::string> problem = diagnose(host, port, trusted, reached);
        if (reached)
            return problem;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return std::nullopt;
}

} // namespace kxsys::lab
