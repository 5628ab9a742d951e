object FuzzForm: TFuzzForm
  object PickChar1: TPickChar
    Caption = 'unterminated
  end
end
