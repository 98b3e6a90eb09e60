#include "net/AppStoreConnectClient.h"
#include "net/RequestQueue.h"
#include "platform/ManualClock.h"
#include "platform/NetworkAccess.h"
#include "platform/PreferenceKeys.h"
#include "platform/SharedURLCache.h"
#include "platform/UserDefaults.h"
#include "support/ConnectFake.h"
#include "support/TestEnvironment.h"
#include "support/WaitFor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

// The App Store Connect client against the fake service: the signed token,
// paging, replies and an app the key cannot see (the version lists, a refused
// key, a spent budget and a role that may not reply are exercised by the
// import's and the companion's tests).
class AppStoreConnectTest : public QObject {
    Q_OBJECT

private:
    static constexpr int reviewCount = 450;
    ConnectFake connect_;
    LocalHttpServer *const server_ = &connect_.server;
    const TestKeyPair &keys_ = connect_.keys;
    std::unique_ptr<AppStoreConnectClient> client_;

    AppStoreConnectKey key() const { return {"issuer-1", "KEY123", keys_.privateKey}; }

    // One app with `reviewCount` reviews an hour apart, the newest first in
    // the list's order being "1"; every tenth has a published reply.
    void writeAccount()
    {
        connect_.write("connect/apps.json",
            QJsonArray {
                QJsonObject {{"id", "100"}, {"name", "Mine"}, {"bundleId", "com.example.mine"}}});
        QJsonArray reviews;
        const QDateTime newest(QDate(2026, 11, 1), QTime(12, 0), Qt::UTC);
        for (int i = 1; i <= reviewCount; ++i) {
            QJsonObject review {{"id", QString::number(i)}, {"rating", 1 + i % 5},
                {"title", QString("Title %1").arg(i)}, {"body", QString("Body %1").arg(i)},
                {"reviewerNickname", QString("Reviewer %1").arg(i)},
                {"createdDate", newest.addSecs(-3600 * i).toString(Qt::ISODate)},
                {"territory", "USA"}};
            if (i % 10 == 0)
                review.insert("response",
                    QJsonObject {{"id", QString("answer-%1").arg(i)}, {"responseBody", "Thanks"},
                        {"lastModifiedDate", "2026-11-02T08:00:00Z"}, {"state", "PUBLISHED"}});
            reviews.append(review);
        }
        connect_.write("connect/reviews-100.json", reviews);
    }

    template<typename T> struct Result {
        bool done = false;
        QList<T> items;
        Error error;
        auto completion()
        {
            return [this](const QList<T> &list, const Error &e) {
                done = true;
                items = list;
                error = e;
            };
        }
    };

private Q_SLOTS:
    void initTestCase() { writeAccount(); }

    void init()
    {
        connect_.serve({});
        server_->clearRequests();
        UserDefaults::standard().setString(server_->rootURL(), Preference::AppStoreConnectURL);
        client_ = std::make_unique<AppStoreConnectClient>();
        client_->setKey(key());
    }

    // The token is ES256 over the service's header and payload, checked with
    // the key's public half; it is reused until a minute before it expires.
    void token()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        AppStoreConnectToken tokens;
        Error error;
        const QByteArray token = tokens.token(key(), now, &error);
        QVERIFY(!error);
        QCOMPARE(FakeAppStoreConnect::checkToken("Bearer " + token, keys_.publicKey, now), "");
        const QList<QByteArray> parts = token.split('.');
        const auto part = [&](int i) {
            return QByteArray::fromBase64(parts[i], QByteArray::Base64UrlEncoding);
        };
        QCOMPARE(part(2).size(), 64); // r and s, not DER
        const QJsonObject header = QJsonDocument::fromJson(part(0)).object();
        const QJsonObject payload = QJsonDocument::fromJson(part(1)).object();
        QCOMPARE(header, (QJsonObject {{"alg", "ES256"}, {"kid", "KEY123"}, {"typ", "JWT"}}));
        QCOMPARE(payload.value("iss"), "issuer-1");
        QCOMPARE(payload.value("aud"), "appstoreconnect-v1");
        QCOMPARE(payload.value("exp").toInteger() - payload.value("iat").toInteger(), 1200);

        QCOMPARE(tokens.token(key(), now.addSecs(1139), &error), token);
        QVERIFY(tokens.token(key(), now.addSecs(1141), &error) != token);
        AppStoreConnectKey other = key();
        other.keyID = "OTHER";
        QVERIFY(!tokens.token(other, now.addSecs(1141), &error).contains(parts[0]));
    }

    void keysThatCannotSign_data()
    {
        QTest::addColumn<QString>("issuer");
        QTest::addColumn<QByteArray>("privateKey");
        QTest::newRow("no issuer") << "" << keys_.privateKey;
        QTest::newRow("not PEM") << "issuer" << QByteArray("-----BEGIN PRIVATE KEY-----\nxyz");
        QTest::newRow("public half") << "issuer" << keys_.publicKey;
        QTest::newRow("RSA") << "issuer" << TestKeys::make("RSA").privateKey;
        QTest::newRow("P-384") << "issuer" << TestKeys::make("P-384").privateKey;
    }

    // A key that cannot sign is an error before anything is sent.
    void keysThatCannotSign()
    {
        QFETCH(QString, issuer);
        QFETCH(QByteArray, privateKey);
        client_->setKey({issuer, "KEY123", privateKey});
        Result<AppStoreConnectApp> apps;
        client_->apps(apps.completion());
        QVERIFY(waitFor([&] { return apps.done; }));
        QCOMPARE(apps.error.code(), int(AppStoreConnectClient::InvalidKey));
        QVERIFY(server_->requests().isEmpty());
    }

    // Every page is read by following links.next as given, newest first,
    // with the replies the pages include; the handler may stop the walk.
    void reviewsPageByPage()
    {
        Result<AppStoreConnectReview> all;
        client_->reviews("100", {}, all.completion());
        QVERIFY(waitFor([&] { return all.done; }, nullptr, 5000));
        QVERIFY(!all.error);
        QCOMPARE(all.items.size(), reviewCount);
        const auto fields = [](const AppStoreConnectReview &r) {
            return QStringList {r.identifier, QString::number(r.rating), r.title, r.body,
                r.reviewerNickname, r.created.toString(Qt::ISODate), r.territory,
                r.reply ? r.reply->identifier + ' ' + r.reply->state : QString("-")}
                .join('|');
        };
        QCOMPARE(fields(all.items[9]),
            "10|1|Title 10|Body 10|Reviewer 10|2026-11-01T02:00:00Z|USA|answer-10 PUBLISHED");
        QCOMPARE(fields(all.items[8]), "9|5|Title 9|Body 9|Reviewer 9|2026-11-01T03:00:00Z|USA|-");
        QCOMPARE(all.items.last().identifier, QString::number(reviewCount));
        QStringList targets;
        for (const auto &request : server_->requests())
            targets << QString::fromLatin1(request.target);
        QCOMPARE(targets.size(), 3);
        QVERIFY(targets[0].contains("sort=-createdDate&limit=200&include=response"));
        QVERIFY(targets[1].contains("cursor=200") && targets[2].contains("cursor=400"));

        server_->clearRequests();
        Result<AppStoreConnectReview> first;
        client_->reviews(
            "100", [](const QList<AppStoreConnectReview> &) { return false; }, first.completion());
        QVERIFY(waitFor([&] { return first.done; }, nullptr, 5000));
        QCOMPARE(first.items.size(), 200);
        QCOMPARE(server_->requests().size(), 1);
    }

    // A reply is created, replaced and deleted (a wrong identifier would be
    // the fake's 404).
    void replyEditAndDelete()
    {
        std::optional<AppStoreConnectReply> reply;
        Error error(QStringLiteral("pending"), 1);
        for (const QString text : {"Thank you", "Thank you, fixed in 2.1"}) {
            error = Error(QStringLiteral("pending"), 1);
            client_->reply("3", text, [&](const auto &r, const Error &e) {
                reply = r;
                error = e;
            });
            QVERIFY(waitFor([&] { return error.domain() != "pending"; }));
            QVERIFY2(!error, qPrintable(error.debugDescription()));
            QCOMPARE(reply->body, text);
            QCOMPARE(reply->state, "PENDING_PUBLISH");
        }
        error = Error(QStringLiteral("pending"), 1);
        client_->deleteReply(reply->identifier, [&](const Error &e) { error = e; });
        QVERIFY(waitFor([&] { return error.domain() != "pending"; }));
        QVERIFY(!error);
    }

    // An app the key cannot see is an App Store Connect error with the
    // status's code.
    void appTheKeyCannotSee()
    {
        Result<AppStoreConnectReview> reviews;
        client_->reviews("999", {}, reviews.completion());
        QVERIFY(waitFor([&] { return reviews.done; }));
        QCOMPARE(reviews.error.domain(), AppStoreConnectToken::ErrorDomain);
        QCOMPARE(reviews.error.code(), 404);
        QVERIFY2(reviews.error.localizedDescription().startsWith("App Store Connect does not show"),
            qPrintable(reviews.error.localizedDescription()));
        QVERIFY(!client_->budgetSpent());
    }

    // Signed answers are the account's own: never served from the shared
    // cache, even when they say they may be.
    void signedAnswersAreNotCached()
    {
        QTemporaryDir cacheFolder;
        ManualClock clock;
        NetworkAccess::installSharedURLCache(new SharedURLCache(cacheFolder.path(), &clock));
        server_->route("/v1/apps",
            LocalHttpServer::Response::ok(R"({"data":[]})", "application/json")
                .withHeader("Cache-Control", "max-age=86400"));
        for (int i = 0; i < 2; ++i) {
            Result<AppStoreConnectApp> apps;
            client_->apps(apps.completion());
            QVERIFY(waitFor([&] { return apps.done; }));
            QVERIFY(!apps.error);
        }
        QCOMPARE(server_->requests().size(), 2);
        NetworkAccess::installSharedURLCache(nullptr);
    }
};

RK_TEST_MAIN(AppStoreConnectTest)
#include "tst_appstoreconnect.moc"
