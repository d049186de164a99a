package com.example.quotes;

import com.corvane.voralis.kelo.KeloException;
import com.corvane.voralis.kelo.KeloSession;
import com.corvane.voralis.kelo.KeloTaskOutputHandle;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Date;

/**
 * The generated synchronous client as a user extends it: one task input, a
 * generated Quote with every member type set, to the application whose
 * service is QuoteEchoService; the answer must read back equal. Prints
 * "quote ok" or "FAIL <member>"; exits as the client's run does.
 */
public class QuoteExchange extends QuoteClient {
    QuoteExchange() {
        application = "quotemessages";
    }

    private static Quote sample() {
        Quote quote = new Quote();
        quote.setcount(-7);
        quote.setratio(0.5f);
        quote.setprice(101.25);
        quote.setfirm(true);
        quote.setside('B');
        quote.setvolume(-9000000000L);
        quote.setstamp(1234567890123L);
        quote.setsymbol("ACME \u00fcber");
        quote.setblob(new byte[] {1, 0, (byte) 0xFF});
        quote.settick((short) -12);
        quote.setwhen(new Date(86400000L));
        quote.setextra(new ArrayList<>(Arrays.asList("a", "b")));
        Leg leg = new Leg();
        leg.setweight(3);
        quote.setleg(leg);
        return quote;
    }

    @Override
    protected int sendTaskInputs(KeloSession session, String[] args) throws KeloException {
        session.sendTaskInput(sample()).waitForSubmissionComplete(60, true);
        return 1;
    }

    @Override
    protected void onTaskOutput(KeloTaskOutputHandle output) throws KeloException {
        Quote expected = sample();
        Quote answer = new Quote();
        answer.setleg(new Leg());
        output.populateTaskOutput(answer);
        String[][] members = {
            {"count", "" + expected.getcount(), "" + answer.getcount()},
            {"ratio", "" + expected.getratio(), "" + answer.getratio()},
            {"price", "" + expected.getprice(), "" + answer.getprice()},
            {"firm", "" + expected.getfirm(), "" + answer.getfirm()},
            {"side", "" + expected.getside(), "" + answer.getside()},
            {"volume", "" + expected.getvolume(), "" + answer.getvolume()},
            {"stamp", "" + expected.getstamp(), "" + answer.getstamp()},
            {"symbol", expected.getsymbol(), answer.getsymbol()},
            {"blob", Arrays.toString(expected.getblob()), Arrays.toString(answer.getblob())},
            {"tick", "" + expected.gettick(), "" + answer.gettick()},
            {"when", "" + expected.getwhen(), "" + answer.getwhen()},
            {"extra", "" + expected.getextra(), "" + answer.getextra()},
            {"leg", "" + expected.getleg().getweight(), "" + answer.getleg().getweight()},
        };
        for (String[] member : members) {
            if (!member[1].equals(member[2])) {
                System.out.println("FAIL " + member[0] + ": sent " + member[1] + ", got " + member[2]);
                return;
            }
        }
        System.out.println("quote ok");
    }

    public static void main(String[] args) {
        System.exit(new QuoteExchange().run(args));
    }
}
