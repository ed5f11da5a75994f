#include "support/test_certificate.h"

const char kLoopbackCertificatePem[] =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBiDCCAS+gAwIBAgIBATAKBggqhkjOPQQDAjAUMRIwEAYDVQQDDAkxMjcuMC4w\n"
    "LjEwIBcNMDAwMTAxMDAwMDAwWhgPMjEwMDAxMDEwMDAwMDBaMBQxEjAQBgNVBAMM\n"
    "CTEyNy4wLjAuMTBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABIb3V4eg+FbvzGmv\n"
    "bkg9jG4JElyn6+cDM45XHAgDtydSrMPABKchSzuJ8cXpV+lMenqynzykBtIO0cCm\n"
    "h/U+8P2jcDBuMBoGA1UdEQQTMBGHBH8AAAGCCWxvY2FsaG9zdDAPBgNVHRMBAf8E\n"
    "BTADAQH/MAsGA1UdDwQEAwIChDATBgNVHSUEDDAKBggrBgEFBQcDATAdBgNVHQ4E\n"
    "FgQU5ggPgg+BZRi5Say3d2TlOFAnm2AwCgYIKoZIzj0EAwIDRwAwRAIgUecgWNFF\n"
    "D9+RBBWolNgGyWE93firJnGtq+7pWdO3n9wCIBjih+uRj+m99V+3yiL2CToegS2m\n"
    "iMV8QnDK+x3KcvDv\n"
    "-----END CERTIFICATE-----\n"
    ;

const char kLoopbackKeyPem[] =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgqF/cj3rYZHTS6ibp\n"
    "xFDYtb4oi3xIUY3M2jA491phf72hRANCAASG91eHoPhW78xpr25IPYxuCRJcp+vn\n"
    "AzOOVxwIA7cnUqzDwASnIUs7ifHF6VfpTHp6sp88pAbSDtHApof1PvD9\n"
    "-----END PRIVATE KEY-----\n"
    ;
