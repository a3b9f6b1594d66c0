"""The signaling messages in their JSON form, written from the message
layout: a document {"value0": <index>, "value1": <message>}, a record's
members as "value0", "value1"... in order, an optional as {"nullopt": true}
or {"nullopt": false, "data": <value>}, an empty record as {}.

Only what the operator side sends and reads is built here.
"""
import json

REGISTER_REQUEST = 0
REGISTER_RESULT = 1
PROFILE_DATA_REQUEST = 2
PROFILE_DATA_RESULT = 3
CONNECTION_DATA = 4
CONNECTION_AUTH = 5
DISCONNECT_NOTIFY = 6
RTC_DESCRIPTION = 7
RTC_CANDIDATE = 8
SIGNALING_ERROR = 9
CONNECTION_REQUEST = 10
CONNECTION_RESULT = 11
TURN_SERVER_REQUEST = 12
TURN_SERVER_RESULT = 13
TURN_SERVER_INFO = 14
PING = 15
PONG = 16
CONNECTION_READY = 19
RELAYED_PROFILE = 20
CONNECTED_SUCCESSFULLY = 21
GUID_JOIN_REQUEST = 22
GUID_NOTIFICATION = 23

# Relayed messages: {from, to, payload}.
RELAYED = {CONNECTION_DATA, CONNECTION_AUTH, DISCONNECT_NOTIFY, RTC_DESCRIPTION, RTC_CANDIDATE, TURN_SERVER_INFO,
           CONNECTION_READY, RELAYED_PROFILE}

# rtc description types and DTLS roles as the client writes them.
TYPE_OFFER, TYPE_ANSWER = 1, 2
ROLE_ACTPASS, ROLE_PASSIVE, ROLE_ACTIVE = 0, 1, 2


def rec(*values):
    return {"value%d" % k: v for k, v in enumerate(values)}


def opt(value=None):
    return {"nullopt": True} if value is None else {"nullopt": False, "data": value}


def field(record, k):
    return record["value%d" % k]


def unopt(value):
    return None if value.get("nullopt", True) else value["data"]


def encode(index, message):
    return json.dumps(rec(index, message))


def decode(text):
    """(index, message); raises ValueError for anything else."""
    doc = json.loads(text)
    if not isinstance(doc, dict) or not isinstance(doc.get("value0"), int) or "value1" not in doc:
        raise ValueError("not a signaling message")
    return doc["value0"], doc["value1"]


def profile(full_name, company="", extra="", photo=None):
    return rec(full_name, company, extra, opt(photo))


def peer_info(peer_id, prof=None):
    return rec(peer_id, {}, opt(prof))


def relay(sender, receiver, payload):
    return rec(sender, receiver, payload)
