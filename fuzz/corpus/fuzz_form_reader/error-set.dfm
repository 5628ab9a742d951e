object FuzzForm: TFuzzForm
  object PickChar1: TPickChar
    Modes = [pcmNone]
  end
end
